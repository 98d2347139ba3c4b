/*
 * Chooses the per-user runtime folder and checks that it is fit to use. RuntimeFolderBases gathers
 * the candidate base folders from fixed defaults and the environment. UserRuntimeFolder picks the
 * one to use, and UserRuntimeFolders lists every distinct candidate, each with the same per-user
 * name. Problem inspects a folder without following a final link and returns a sentence that
 * includes a remedy. RuntimeFolderProblem prefixes that sentence with the folder, and
 * MakeRuntimeFolder tries mkdir first and then relies on the same check.
 */
#include "core/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/account_names.h"

namespace travon {
namespace {

constexpr const char* kElsewhere = "set XDG_RUNTIME_DIR to a folder of your own, or unset it";

// Parent of "/a" is "/", of "a" is ".", of "/a/b" is "/a".
std::string Parent(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string Mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What is wrong and what to do about it; empty when nothing is.
std::string Problem(const std::string& folder) {
  struct stat st {};
  // lstat, not stat, so a link standing where the folder should be is seen as a link and not as
  // its target.
  if (::lstat(folder.c_str(), &st) != 0) {
    const int error = errno;
    const std::string parent = Parent(folder);
    struct stat above {};
    // Only a missing entry leads on to the parent checks; any other error is reported with its
    // system message.
    if (error != ENOENT && error != ENOTDIR) return std::string("it cannot be reached (") + std::strerror(error) + "); " + kElsewhere;
    // A missing folder is explained by why it could not be made: the parent must exist, be a
    // folder, and let this user add and enter entries.
    if (::stat(parent.c_str(), &above) != 0) return "it does not exist, and neither does " + parent + "; " + kElsewhere;
    if (!S_ISDIR(above.st_mode)) return "it does not exist, and " + parent + " is not a folder; " + kElsewhere;
    if (::access(parent.c_str(), W_OK | X_OK) != 0) {
      return "it does not exist, and you may not make it in " + parent + "; " + kElsewhere;
    }
    return "it does not exist";
  }
  if (S_ISLNK(st.st_mode)) return "it is a link, not a folder; remove the link, or " + std::string(kElsewhere);
  if (!S_ISDIR(st.st_mode)) return "it is not a folder; remove it, or " + std::string(kElsewhere);
  if (st.st_uid != ::getuid()) {
    return "it belongs to another user (" + UserName(st.st_uid) + "); " + kElsewhere;
  }
  // Write access for group or others is refused even when the folder belongs to this user.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "other users can write to it (mode " + Mode(st.st_mode) + "); remove it, or " + kElsewhere;
  }
  // The owner needs read, write and search together; mode 0500 gives "you cannot enter it (mode
  // 500)".
  if ((st.st_mode & S_IRWXU) != S_IRWXU) {
    return "you cannot enter it (mode " + Mode(st.st_mode) + "); chmod 700 " + folder + ", or " + kElsewhere;
  }
  // Whoever may write the folder that holds it may rename it and put another in its place, unless
  // the sticky bit keeps each entry to its owner.
  const std::string parent = Parent(folder);
  struct stat above {};
  if (::stat(parent.c_str(), &above) == 0 && (above.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
      (above.st_mode & S_ISVTX) == 0) {
    return "other users can write to " + parent + " (mode " + Mode(above.st_mode) +
           "), which holds it, and could put another folder in its place; " + kElsewhere;
  }
  return {};
}

}  // namespace

RuntimeFolderBases::RuntimeFolderBases()
    : Session("/run/user/" + std::to_string(::getuid())), Shared("/tmp") {
  // XDG_RUNTIME_DIR counts even when set but empty, and UserRuntimeFolder then falls back to
  // Shared; the two test overrides apply only when non-empty.
  if (const char* base = std::getenv("XDG_RUNTIME_DIR")) Xdg = base;
  if (const char* base = std::getenv("TRAVON_TEST_SESSION_BASE"); base != nullptr && *base != '\0') Session = base;
  if (const char* base = std::getenv("TRAVON_TEST_SHARED_BASE"); base != nullptr && *base != '\0') Shared = base;
}

std::string UserRuntimeFolder(const RuntimeFolderBases& bases) {
  return (bases.Xdg.empty() ? bases.Shared : bases.Xdg) + "/travon-" + std::to_string(::getuid());
}

std::vector<std::string> UserRuntimeFolders(const RuntimeFolderBases& bases) {
  const std::string name = "/travon-" + std::to_string(::getuid());
  std::vector<std::string> folders;
  // The order is Xdg, Session, Shared; empty bases and repeats are skipped, so with Xdg equal to
  // Session the list holds two folders.
  for (const std::string& base : {bases.Xdg, bases.Session, bases.Shared}) {
    if (base.empty() || std::find(folders.begin(), folders.end(), base + name) != folders.end()) continue;
    folders.push_back(base + name);
  }
  return folders;
}

std::string RuntimeFolderProblem(const std::string& folder) {
  const std::string problem = Problem(folder);
  return problem.empty() ? problem : folder + " cannot be used: " + problem;
}

std::string MakeRuntimeFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);  // what went wrong, if anything, is said by the check
  return RuntimeFolderProblem(folder);
}

}  // namespace travon
