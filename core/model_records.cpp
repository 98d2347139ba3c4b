/*
 * Implements the base record and a list that holds records either owned or only referenced. Each
 * slot's deleter carries its own ownership flag, set by the Add overload that stored it, so Clear
 * and Delete free only owned records; the list's flag decides which overload is accepted.
 */
#include "core/model_records.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace travon {

void TBDObj::Clear() {
  ID = 0;
  Caption.clear();
  Description.clear();
}

TBDObjList::TBDObjList(bool owns_objects) : owns_(owns_objects) {}

void TBDObjList::Clear() {
  items_.clear();
  NextID = 0;
}

// Null entries, which the non-owning Add can store, are skipped.
int TBDObjList::IndexOfID(std::int32_t id) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] && items_[i]->ID == id) return static_cast<int>(i);
  return -1;
}

std::int32_t TBDObjList::NextFreeID(std::int32_t start) const {
  std::unordered_set<std::int32_t> used;
  used.reserve(items_.size());
  for (const auto& item : items_)
    if (item) used.insert(item->ID);
  // Counting in long long lets n step past INT32_MAX without overflow, so the loop ends; IDs {1,
  // 2, 4} with start 0 give 3.
  for (long long n = std::max<std::int32_t>(start, 1); n <= std::numeric_limits<std::int32_t>::max(); ++n)
    if (!used.contains(static_cast<std::int32_t>(n))) return static_cast<std::int32_t>(n);
  return 0;
}

int TBDObjList::Add(std::unique_ptr<TBDObj> obj) {
  if (!owns_) throw std::logic_error("TBDObjList::Add: the list does not own its records");
  items_.emplace_back(obj.release(), Release{true});
  return Count() - 1;
}

int TBDObjList::Add(TBDObj* obj) {
  if (owns_) throw std::logic_error("TBDObjList::Add: an owning list takes records by unique_ptr");
  items_.emplace_back(obj, Release{false});
  return Count() - 1;
}

void TBDObjList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TBDObjList::Delete: index out of range");
  items_.erase(items_.begin() + index);
}

}  // namespace travon
