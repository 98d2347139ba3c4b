#pragma once
// A folder for what a test's child that runs as another user (nobody, when the test runs as root)
// must reach: its home, its model, its runtime folder, its temporary files and, where needed, its
// program. It lies in the folder for temporary files (TMPDIR, which CTest points into the build)
// when that user may enter every folder on the way there; otherwise (a clone in /root, mode 0700,
// or under a folder of mktemp's) in a folder of its own under /tmp. It belongs to that user and
// goes with everything in it when the object goes, also when an assertion ends the test early.
//
//   test::OtherUserFolder other(65534, 65534);
//   if (!other.Problem().empty()) GTEST_SKIP() << other.Problem();
//   test::ChildProcess child(other.Program(TRAVON_SIM_PATH), {...}, other.Options());

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace travon::test {

// The first folder on the way to `folder` (itself included) that the user `uid` with the only
// group `gid` may not enter, as "FOLDER (mode M, owner U)"; empty when the user reaches it.
inline std::string FolderShutTo(const std::filesystem::path& folder, uid_t uid, gid_t gid) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec) return folder.string() + " (" + ec.message() + ")";
  fs::path step;
  for (const fs::path& part : real) {
    step /= part;
    struct stat st {};
    if (::stat(step.c_str(), &st) != 0) return step.string() + " (cannot be looked at)";
    const mode_t enter = st.st_uid == uid ? S_IXUSR : st.st_gid == gid ? S_IXGRP : S_IXOTH;
    if ((st.st_mode & enter) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      return step.string() + " (mode " + mode + ", owner " + std::to_string(st.st_uid) + ")";
    }
  }
  return {};
}

class OtherUserFolder {
 public:
  OtherUserFolder(uid_t uid, gid_t gid) : uid_(uid), gid_(gid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    std::vector<fs::path> places;
    if (!ec) places.push_back(temp);
    if (ec || !fs::equivalent(temp, "/tmp", ec)) places.push_back("/tmp");
    for (const fs::path& place : places) {
      const std::string shut = FolderShutTo(place, uid, gid);
      if (!shut.empty()) {
        problem_ += (problem_.empty() ? "" : "; ") + shut + " shuts out uid " + std::to_string(uid);
        continue;
      }
      std::string pattern = (place / "travon-other-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) {
        problem_ += (problem_.empty() ? "" : "; ") + std::string("no folder made in ") + place.string();
        continue;
      }
      path_ = pattern;
      if (::chown(path_.c_str(), uid, gid) != 0) {
        problem_ = path_ + " cannot be handed to uid " + std::to_string(uid);
        return;
      }
      problem_.clear();
      return;
    }
    problem_ = "no folder for uid " + std::to_string(uid) + " to reach: " + problem_;
  }
  ~OtherUserFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  OtherUserFolder(const OtherUserFolder&) = delete;
  OtherUserFolder& operator=(const OtherUserFolder&) = delete;

  // Empty when the folder serves; otherwise why not (for GTEST_SKIP).
  const std::string& Problem() const { return problem_; }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // As TempFolder's: a file of the folder written and read whole (by the test's own user).
  void Write(const std::string& name, const std::string& bytes) const { WriteWhole(*this / name, bytes); }
  std::string Read(const std::string& name) const { return ReadWhole(*this / name); }

  // A child as that user, with this folder for its temporary files.
  ChildOptions Options() const { return {uid_, gid_, {"TMPDIR=" + path_, "TEST_TMPDIR=" + path_}}; }

  // The program at `program` as that user may run it: itself where the user reaches it, otherwise
  // a copy of it (of the same name) in this folder. Empty when no copy could be made.
  std::string Program(const std::string& program) const {
    namespace fs = std::filesystem;
    const fs::path original(program);
    struct stat st {};
    if (FolderShutTo(original.parent_path(), uid_, gid_).empty() && ::stat(program.c_str(), &st) == 0 &&
        (st.st_mode & (st.st_uid == uid_ ? S_IXUSR : st.st_gid == gid_ ? S_IXGRP : S_IXOTH)) != 0) {
      return program;
    }
    const fs::path bin = fs::path(path_) / "bin";
    const fs::path copy = bin / original.filename();
    std::error_code ec;
    fs::create_directories(bin, ec);
    if (ec || ::chmod(bin.c_str(), 0755) != 0) return {};
    if (!fs::exists(copy, ec)) fs::copy_file(original, copy, ec);
    if (ec || ::chmod(copy.c_str(), 0755) != 0) return {};
    return copy.string();
  }

 private:
  uid_t uid_;
  gid_t gid_;
  std::string path_;
  std::string problem_;
};

}  // namespace travon::test
