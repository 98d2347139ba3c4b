/*
 * Builds the error texts of the file helpers and stores them in an optional output.
 */
#include "core/file_handles.h"

#include <cstring>

namespace travon {

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace travon
