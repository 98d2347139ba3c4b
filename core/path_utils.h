#pragma once
// Path and file-name helpers; the path delimiter is "/".

#include <string>

namespace travon {

inline constexpr char PathDelim = '/';

// The path with a delimiter appended unless it already ends with one ("" gives "/").
std::string AddPathDelim(const std::string& path);
// The path without its last character when that is a delimiter.
std::string RemovePathDelim(const std::string& path);
// The name without folder and without its last extension; empty when the name part is empty.
std::string ExtractFileBaseName(const std::string& file_name);

}  // namespace travon
