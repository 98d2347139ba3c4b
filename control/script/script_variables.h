#pragma once
// A list of script variables: NAME=value lines in the order they were added. Names are compared
// in ASCII upper case and the first entry with a name counts, as a timetable reads them.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace travon {

class ScriptVariables {
 public:
  struct Entry {
    std::string name;
    std::string value;
  };

  // The value of the first variable of that name, or null.
  const std::string* Find(std::string_view name) const;
  // Sets the first variable of that name, appending it when there is none.
  void Set(std::string_view name, std::string value);
  // Appends a variable with an empty value unless one of that name exists.
  void Declare(std::string_view name);
  void Clear();

  const std::vector<Entry>& Entries() const { return entries_; }
  // The NAME=value lines.
  std::vector<std::string> Lines() const;
  // Counts every change, so a view can tell whether it must be redrawn.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // upper-case name -> first entry
  std::uint64_t revision_ = 0;
};

}  // namespace travon
