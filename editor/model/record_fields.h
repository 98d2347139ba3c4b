#pragma once
// Blocks and record lines of the diagram file: lines between two tags, fields cut at ";".

#include <algorithm>
#include <cstdint>
#include <limits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace travon {

// A record too short for a field it needs ("Listenindex überschreitet das Maximum (n)").
class RecordFieldError : public std::out_of_range {
 public:
  explicit RecordFieldError(std::size_t index);
};

// Calls fn for every trimmed line between the start tag and the end tag (exact, case-sensitive);
// lines before the start tag are skipped. Without an end tag the block runs to the last line.
void ForEachBlockLine(const std::vector<std::string>& lines, const char* start_tag, const char* end_tag,
                      const std::function<void(const std::string&)>& fn);

// True when one trimmed line equals the start tag.
bool HasBlock(const std::vector<std::string>& lines, const char* start_tag);

// Cuts a line at every ";" (no regard to quotes). Two separators in a row give an empty field;
// a separator at the end gives no further field; an empty line gives no field.
std::vector<std::string> SplitRecordFields(const std::string& line);

// The field at index, or RecordFieldError when the record is shorter.
const std::string& RecordField(const std::vector<std::string>& fields, std::size_t index);

// Field at index converted with StrToIntEx and the default.
std::int32_t RecordInt(const std::vector<std::string>& fields, std::size_t index, std::int32_t def);

// Largest cell or half-cell coordinate a record may hold: drawing multiplies coordinates by the
// cell size, so anything beyond is a damaged record, not a diagram.
inline constexpr std::int32_t kMaxRecordCoord = 1000000;

// RecordInt of a coordinate; std::out_of_range when it lies beyond +-kMaxRecordCoord.
std::int32_t RecordCoord(const std::vector<std::string>& fields, std::size_t index, std::int32_t def);

// Largest pixel position or size of a control a record may hold (the image is at most 2^20
// pixels wide), so that a position plus a size never overflows.
inline constexpr std::int32_t kMaxRecordPixel = 1 << 24;

// The ID a new entry of a list gets: the largest of 1000 and every ID, plus one; when that
// largest ID is the highest integer, the lowest free ID above 1000 instead (0 when none is free).
template <class List, class IdOf>
std::int32_t NextFreeID(const List& entries, IdOf id_of) {
  std::int32_t largest = 1000;
  for (const auto& e : entries) largest = std::max<std::int32_t>(largest, id_of(e));
  if (largest < std::numeric_limits<std::int32_t>::max()) return largest + 1;
  std::vector<std::int32_t> ids;
  for (const auto& e : entries)
    if (id_of(e) > 1000) ids.push_back(id_of(e));
  std::sort(ids.begin(), ids.end());
  std::int32_t candidate = 1001;
  for (const std::int32_t id : ids) {
    if (id > candidate) return candidate;
    if (id == candidate) {
      if (candidate == std::numeric_limits<std::int32_t>::max()) return 0;
      ++candidate;
    }
  }
  return candidate;
}

}  // namespace travon
