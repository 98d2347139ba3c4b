/*
 * Implements the reservation table as a plain vector searched linearly, with Put choosing by Mode
 * whether to append, overwrite or reuse an entry; TGLAUBestand fixes Mode to 1, so each section
 * keeps a single entry.
 */
#include "dispatcher/reservations.h"

#include "core/track_network.h"

namespace travon {

TGLAUser& TGLAUBaseList::NewItem(int key, int value) {
  items_.emplace_back(key, value);
  return items_.back();
}

int TGLAUBaseList::IndexOfKey(std::int64_t key, int start) const {
  for (int i = start < 0 ? 0 : start; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)].Key == key) return i;
  }
  return -1;
}

int TGLAUBaseList::IndexOfValue(int value, int start) const {
  for (int i = start < 0 ? 0 : start; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)].Value == value) return i;
  }
  return -1;
}

int TGLAUBaseList::IndexOfPair(std::int64_t key, int value, int start) const {
  for (int i = start < 0 ? 0 : start; i < Count(); ++i) {
    const TGLAUser& item = items_[static_cast<std::size_t>(i)];
    if (item.Key == key && item.Value == value) return i;
  }
  return -1;
}

TGLAUser* TGLAUBaseList::FindByKey(std::int64_t key) {
  const int i = IndexOfKey(key);
  return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

TGLAUser* TGLAUBaseList::FindPair(std::int64_t key, int value) {
  const int i = IndexOfPair(key, value);
  return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

// Example with entry (7,0): with Mode 1, Put(7,3) turns it into (7,3) and returns it; with Mode 2
// it appends (7,3) unless that exact pair already exists.
TGLAUser& TGLAUBaseList::Put(int key, int value) {
  if (Mode == 1) {
    if (TGLAUser* item = FindByKey(key)) {
      item->Value = value;
      return *item;
    }
  } else if (Mode == 2) {
    if (TGLAUser* item = FindPair(key, value)) return *item;
  }
  return NewItem(key, value);
}

int TGLAUBestand::UserOf(std::int64_t ga_nr) const {
  const int i = IndexOfKey(ga_nr);
  return i < 0 ? 0 : items_[static_cast<std::size_t>(i)].Value;
}

void TGLAUBestand::InitFromGAs(const TGN_LGAs& gas) {
  // Clearing first makes a repeated call rebuild the table instead of adding a second entry per
  // section, and it leaves every section free.
  Clear();
  items_.reserve(static_cast<std::size_t>(gas.Count()));
  for (int i = 0; i < gas.Count(); ++i) NewItem(gas.Items(i)->GANr, 0);
}

}  // namespace travon
