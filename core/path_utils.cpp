/*
 * String helpers for trailing delimiters and base names; they look only at '/' and never touch the
 * file system.
 */
#include "core/path_utils.h"

namespace travon {

std::string AddPathDelim(const std::string& path) {
  if (!path.empty() && path.back() == PathDelim) return path;
  return path + PathDelim;
}

std::string RemovePathDelim(const std::string& path) {
  if (!path.empty() && path.back() == PathDelim) return path.substr(0, path.size() - 1);
  return path;
}

std::string ExtractFileBaseName(const std::string& file_name) {
  const std::size_t slash = file_name.rfind(PathDelim);
  std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  // The dot is searched only after the folder part is cut, so "a.b/c" gives "c", and "x.tar.gz"
  // gives "x.tar".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace travon
