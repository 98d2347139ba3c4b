/*
 * Writes and reads the model's table files. WriteTableFile refuses paths outside a model folder,
 * then passes the title, both column lines and the records to WriteTextFileLines, which encodes
 * the text and replaces the file. ReadTableFile finds the file in any letter case, decodes it to
 * UTF-8 lines and hands each non-blank line from the fourth on to the caller's loader, reporting
 * and skipping the lines it throws on. The other helpers split, escape and quote the fields that
 * record classes build their lines from.
 */
#include "core/table_file.h"

#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/path_utils.h"
#include "core/text_codec.h"

namespace travon {

namespace {

// Bad records reported one by one per file; the rest are counted in one closing message.
constexpr int kMaxReportedRecords = 10;

// Every byte up to the space counts as blank, so a line of only spaces, tabs or control characters
// is skipped. The unsigned cast makes the bytes of UTF-8 characters compare as large rather than
// negative, so they count as text.
bool IsBlankLine(const std::string& line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

std::string TableFileName(const std::string& file_name, std::string_view ext) {
  return ChangeFileExtNoCase(file_name, ext);
}

bool IsModelFileName(const std::string& file_name) {
  const std::size_t slash = file_name.rfind(PathDelim);
  if (slash == std::string::npos) return false;  // no folder: an empty model path
  // Example: in "/m/a.GA1" the last delimiter is at 2 and the first other character at 1, so the
  // name passes; in "/a.GA1" only delimiters come before the last one, so the name is refused.
  if (file_name.find_first_not_of(PathDelim) >= slash) return false;  // in the root folder
  return !ExtractFileBaseName(file_name).empty();
}

std::string TableColumnLine(const std::string& columns, const std::string& separator) {
  return ReplaceAll(columns, ";", separator);
}

void WriteTableFile(const std::string& path, const std::string& title, const std::string& names,
                    const std::string& types, const std::vector<std::string>& records) {
  if (!IsModelFileName(path)) {
    throw ETableFileError("Kein Modellpfad: \"" + path + "\" wird nicht geschrieben");
  }
  std::vector<std::string> lines;
  lines.reserve(records.size() + 3);
  lines.push_back(title);
  lines.push_back(TableColumnLine(names, TableFieldSeparator));
  lines.push_back(TableColumnLine(types, TableFieldSeparator));
  lines.insert(lines.end(), records.begin(), records.end());
  std::string error;
  if (!WriteTextFileLines(path, lines, &error)) throw ETableFileError(error);
}

bool ReadTableFile(const std::string& path, const std::function<void(const std::string& line)>& load) {
  if (ExtractFileBaseName(path).empty()) return false;
  const std::string found = FindFileNoCase(path);
  if (!FileExistsNoCase(found)) return false;
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(found, bytes, &error)) throw ETableFileError(error);
  const std::vector<std::string> lines = SplitLines(DecodeFileText(bytes));
  // Up to three lines hold the frame at most: the file counts as read, with no records.
  if (lines.size() < 4) return true;
  int bad = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (IsBlankLine(lines[i])) continue;
    try {
      load(lines[i]);
    } catch (const std::exception& e) {
      // With 13 failing records, the first 10 are each reported with their 1-based line number,
      // and the closing message below counts the other 3.
      if (++bad <= kMaxReportedRecords) {
        ShowError(found + ", Zeile " + std::to_string(i + 1) + ": " + e.what() + " - Datensatz übersprungen",
                  mkError);
      }
    }
  }
  if (bad > kMaxReportedRecords) {
    ShowError(found + ": " + std::to_string(bad - kMaxReportedRecords) +
                  " weitere fehlerhafte Datensätze übersprungen",
              mkError);
  }
  return true;
}

std::vector<std::string> SplitTableFields(std::string_view line, int padding) {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : line) {
    if (c == '\t' || c == ';') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
  for (int i = 0; i < padding; ++i) fields.emplace_back();
  return fields;
}

std::string EscapeSemicolons(const std::string& text) { return ReplaceAll(text, ";", "#59"); }
std::string UnescapeSemicolons(const std::string& text) { return ReplaceAll(text, "#59", ";"); }

std::string DequoteField(const std::string& field) {
  if (field.empty() || field.front() != '"') return field;
  std::string result;
  std::size_t pos = 1;
  while (pos < field.size()) {
    if (field[pos] == '"') {
      if (pos + 1 < field.size() && field[pos + 1] == '"') {
        result += '"';
        pos += 2;
        continue;
      }
      break;
    }
    result += field[pos++];
  }
  return result.empty() ? field : result;
}

std::string QuoteFieldWhenNeeded(const std::string& text) {
  if (text.empty() || (text.front() != '"' && Trim(text) == text)) return text;
  return '"' + ReplaceAll(text, "\"", "\"\"") + '"';
}

}  // namespace travon
