/*
 * Reads the diagram file's blocks and records. ForEachBlockLine and HasBlock scan trimmed lines
 * for exact tags. SplitRecordFields cuts a record at ";", and RecordField, RecordInt and
 * RecordCoord pick fields by index. A short record throws RecordFieldError and a wild coordinate
 * throws std::out_of_range, so a loader can catch both as std::out_of_range.
 */
#include "editor/model/record_fields.h"

#include "core/conversions.h"

namespace travon {

RecordFieldError::RecordFieldError(std::size_t index)
    : std::out_of_range("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")") {}

void ForEachBlockLine(const std::vector<std::string>& lines, const char* start_tag, const char* end_tag,
                      const std::function<void(const std::string&)>& fn) {
  bool inside = false;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (!inside) {
      // Only the first start tag opens the block; a second start tag inside it is passed to fn as
      // an ordinary line.
      inside = line == start_tag;
      continue;
    }
    // The first end tag ends the scan, so later blocks with the same tags are ignored.
    if (line == end_tag) return;
    fn(line);
  }
}

bool HasBlock(const std::vector<std::string>& lines, const char* start_tag) {
  for (const std::string& line : lines)
    if (Trim(line) == start_tag) return true;
  return false;
}

std::vector<std::string> SplitRecordFields(const std::string& line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = line.find(';', start);
    if (sep == std::string::npos) {
      // A trailing ";" adds no empty field: "1;2;" gives {"1","2"}, while ";;" gives {"",""}.
      if (start < line.size()) fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, sep - start));
    start = sep + 1;
  }
  return fields;
}

const std::string& RecordField(const std::vector<std::string>& fields, std::size_t index) {
  if (index >= fields.size()) throw RecordFieldError(index);
  return fields[index];
}

std::int32_t RecordInt(const std::vector<std::string>& fields, std::size_t index, std::int32_t def) {
  return StrToIntEx(RecordField(fields, index), def);
}

std::int32_t RecordCoord(const std::vector<std::string>& fields, std::size_t index, std::int32_t def) {
  const std::int32_t value = RecordInt(fields, index, def);
  // For example, 1000001 throws, while -1000000 is accepted.
  if (value < -kMaxRecordCoord || value > kMaxRecordCoord)
    throw std::out_of_range("Koordinate " + std::to_string(value) + " liegt außerhalb von " +
                            std::to_string(-kMaxRecordCoord) + ".." + std::to_string(kMaxRecordCoord));
  return value;
}

}  // namespace travon
