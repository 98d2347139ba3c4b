#include "core/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace travon {

std::string UserRuntimeFolder() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  const std::string parent = base != nullptr && base[0] != '\0' ? base : "/tmp";
  return parent + "/travon-" + std::to_string(::getuid());
}

std::string RuntimeFolderProblem(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != ::getuid()) return folder + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return folder + " can be written by other users";
  return {};
}

std::string MakeRuntimeFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "cannot make " + folder + ": " + std::strerror(errno);
  return RuntimeFolderProblem(folder);
}

}  // namespace travon
