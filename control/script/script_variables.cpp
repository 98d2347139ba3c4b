/*
 * Keeps variables in a vector in the order they were added, with a map from upper-case name to
 * vector position for lookup. Revision grows on each Set and Clear, so readers can detect changes.
 */
#include "control/script/script_variables.h"

#include "core/conversions.h"

namespace travon {

const std::string* ScriptVariables::Find(std::string_view name) const {
  // The key is upper case, so "vr14" and "VR14" find the same entry.
  const auto it = index_.find(UpperCaseAscii(std::string(name)));
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void ScriptVariables::Set(std::string_view name, std::string value) {
  std::string key = UpperCaseAscii(std::string(name));
  const auto it = index_.find(key);
  if (it != index_.end()) {
    entries_[it->second].value = std::move(value);
  } else {
    // The map gets the position before push_back, so it points at the new entry; the entry keeps
    // the name as first spelled.
    index_.emplace(std::move(key), entries_.size());
    entries_.push_back({std::string(name), std::move(value)});
  }
  // Counted even when the value is unchanged.
  ++revision_;
}

void ScriptVariables::Declare(std::string_view name) {
  if (Find(name) == nullptr) Set(name, std::string());
}

// Both containers are cleared together so no map position points past the vector.
void ScriptVariables::Clear() {
  entries_.clear();
  index_.clear();
  ++revision_;
}

std::vector<std::string> ScriptVariables::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(entries_.size());
  for (const Entry& e : entries_) lines.push_back(e.name + "=" + e.value);
  return lines;
}

}  // namespace travon
