/*
 * Writes and reads the commit record as a flat run of NUL-terminated fields: a header field, then
 * three fields per entry giving the mode word, the staged file's name and the model file's name.
 * DecodeRecord checks the header, the field count and each mode word, and rejects any other
 * layout.
 */
#include "core/commit_record.h"

namespace travon {
namespace {

constexpr const char* kHeader = "Travon-Speicherung 2";
constexpr const char* kRename = "ersetzen";
constexpr const char* kInPlace = "überschreiben";

}  // namespace

std::string EncodeRecord(const std::vector<RecordEntry>& entries) {
  std::string bytes = std::string(kHeader) + '\0';
  for (const RecordEntry& e : entries) {
    bytes += std::string(e.InPlace ? kInPlace : kRename) + '\0' + e.Staged + '\0' + e.Entry + '\0';
  }
  return bytes;
}

std::optional<std::vector<RecordEntry>> DecodeRecord(const std::string& bytes) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find('\0', pos);
    if (end == std::string::npos) return std::nullopt;  // cut short
    fields.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  // Every field, the last one too, must end in NUL; a record with no entries, such as the header
  // alone that EncodeRecord({}) writes, is also rejected.
  if (fields.empty() || fields[0] != kHeader || (fields.size() - 1) % 3 != 0 || fields.size() == 1) return std::nullopt;
  std::vector<RecordEntry> entries;
  for (std::size_t i = 1; i < fields.size(); i += 3) {
    // An unknown mode word rejects the whole record rather than skipping that entry.
    if (fields[i] != kRename && fields[i] != kInPlace) return std::nullopt;
    entries.push_back({fields[i] == kInPlace, fields[i + 1], fields[i + 2]});
  }
  return entries;
}

}  // namespace travon
