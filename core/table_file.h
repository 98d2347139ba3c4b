#pragma once
// The frame of the model's table files: line 1 a title, line 2 the column names, line 3 the
// column types (both written with TAB between the names), then one record per line. Written in
// Windows-1252 (UTF-8 where that cannot hold the text) with CR LF, replaced atomically; read
// tolerantly (UTF-8 or Windows-1252, any line end, blank lines skipped, fields split at TAB and ";").

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace travon {

// A table file that cannot be read or written, or a name that must not be written.
class ETableFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record line whose fields cannot be taken.
class ETableRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* TableFieldSeparator = "\t";

// The file of a table: the name with its extension replaced by ext (".GA1"), an existing file
// of any case with its own spelling.
std::string TableFileName(const std::string& file_name, std::string_view ext);

// True when the file name names a file inside a model folder: a folder other than the root and
// a name before the extension. Anything else comes from an empty model path.
bool IsModelFileName(const std::string& file_name);

// The fixed column text with every ";" replaced by the separator.
std::string TableColumnLine(const std::string& columns, const std::string& separator);

// Writes the title, the column names and types (";" replaced by TAB) and the record lines.
// ETableFileError when the file cannot be written or the name lies outside a model folder.
void WriteTableFile(const std::string& path, const std::string& title, const std::string& names,
                    const std::string& types, const std::vector<std::string>& records);

// Hands every record line (line 4 on, blank lines skipped) untrimmed to load. A record that load
// rejects by throwing is reported through ShowError with the file name and line number and
// skipped; the rest of the file is read. False when the file does not exist (nothing reported);
// ETableFileError when it exists but cannot be read.
bool ReadTableFile(const std::string& path, const std::function<void(const std::string& line)>& load);

// The fields of a record line split at TAB and ";", after appending padding ";" so missing
// trailing fields read as empty texts.
std::vector<std::string> SplitTableFields(std::string_view line, int padding = 0);

// ";" inside a text field is stored as "#59".
std::string EscapeSemicolons(const std::string& text);
std::string UnescapeSemicolons(const std::string& text);

// A trimmed field that starts with a double quote: the text up to the next single double quote,
// doubled quotes read as one (the rest of the field when no quote closes it); the field
// unchanged when that text is empty or the field starts otherwise.
std::string DequoteField(const std::string& field);
// The text as a field that DequoteField gives back unchanged after the reader's trim: in double
// quotes (inner ones doubled) when it has blanks or control characters at an end or starts
// with a double quote, else as it is.
std::string QuoteFieldWhenNeeded(const std::string& text);

}  // namespace travon
