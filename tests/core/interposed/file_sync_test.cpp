// What a save puts on the disk, and when: this program's own fsync, fdatasync, syncfs, rename
// and renameat record the file behind each call and then call the C library's. A file renamed
// over a model file must be on the disk before it replaces the file (a crash must never leave an
// empty or half-written model file), a staged save's record before it appears, and the folder
// after the renames.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/file_replacement.h"
#include "tests/support/temp_folder.h"

namespace {

// One call: a sync of a file or folder (everything, for syncfs), or a rename.
struct Call {
  enum Kind { Sync, SyncAll, Rename } kind;
  std::string path;  // what was synced; the old name of a rename
  std::string to;    // the new name of a rename
};

struct Calls {
  std::mutex mutex;
  std::vector<Call> list;
};

// The calls this program made; read and cleared by the tests.
Calls& Recorded() {
  static Calls calls;
  return calls;
}

void Record(Call call) {
  Calls& calls = Recorded();
  std::lock_guard lock(calls.mutex);
  calls.list.push_back(std::move(call));
}

std::string PathOf(int fd) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "fd " + std::to_string(fd);
}

// A name as the descriptors show it: the folder resolved, the name kept.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  const auto folder = std::filesystem::canonical(p.parent_path(), ec);
  return ec ? path : (folder / p.filename()).string();
}

template <typename F>
F* Next(const char* name) {
  return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  Record({Call::Sync, PathOf(fd), {}});
  return Next<int(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  Record({Call::Sync, PathOf(fd), {}});
  return Next<int(int)>("fdatasync")(fd);
}

int syncfs(int fd) {
  Record({Call::SyncAll, PathOf(fd), {}});
  return Next<int(int)>("syncfs")(fd);
}

int rename(const char* from, const char* to) {
  const int result = Next<int(const char*, const char*)>("rename")(from, to);
  if (result == 0) Record({Call::Rename, Canonical(from), Canonical(to)});
  return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  const int result = Next<int(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
  const auto full = [](int dir, const char* name) {
    return name[0] == '/' || dir == AT_FDCWD ? Canonical(name) : PathOf(dir) + "/" + name;
  };
  if (result == 0) Record({Call::Rename, full(from_dir, from), full(to_dir, to)});
  return result;
}

}  // extern "C"

namespace travon {
namespace {

class FileSync : public ::testing::Test {
 protected:
  void SetUp() override { Take(); }

  // The calls since the last time, and no more of them.
  static std::vector<Call> Take() {
    Calls& calls = Recorded();
    std::lock_guard lock(calls.mutex);
    return std::exchange(calls.list, {});
  }

  // The position of the first call from `from` on that syncs path (a sync of the whole file
  // system counts for every file); calls.size() when there is none.
  static std::size_t SyncOf(const std::vector<Call>& calls, const std::string& path, std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].kind == Call::SyncAll || (calls[i].kind == Call::Sync && calls[i].path == path)) return i;
    }
    return calls.size();
  }

  static std::string Show(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& c : calls) {
      text += c.kind == Call::Rename ? "rename " + c.path + " -> " + c.to : (c.kind == Call::Sync ? "sync " : "syncfs ") + c.path;
      text += "\n";
    }
    return text;
  }

  std::string File(const std::string& name) const { return folder_ + "/" + name; }

  test::TempFolder dir_;
  const std::string folder_ = std::filesystem::canonical(dir_.Path()).string();  // as the descriptors show it
};

// The calls reach this program's functions also from the core's library: a single-file save is
// seen at all.
TEST_F(FileSync, ASingleFileIsOnTheDiskBeforeItReplacesTheModelFileAndTheFolderAfter) {
  dir_.Write("Demo.INI", "old");
  std::string error;
  ASSERT_TRUE(ReplaceFile(dir_ / "Demo.INI", "new", &error)) << error;
  const std::vector<Call> calls = Take();

  std::size_t rename = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind == Call::Rename && calls[i].to == File("Demo.INI")) rename = i;
  }
  ASSERT_LT(rename, calls.size()) << "no rename over the model file seen:\n" << Show(calls);
  EXPECT_LT(SyncOf(calls, calls[rename].path), rename) << "the new file is not synced before it replaces the old one:\n"
                                                        << Show(calls);
  EXPECT_LT(SyncOf(calls, folder_, rename + 1), calls.size()) << "the folder is not synced after the rename:\n"
                                                               << Show(calls);
  EXPECT_EQ(dir_.Read("Demo.INI"), "new");
}

// A staged save of a model's files: every staged file is on the disk before the record that
// declares the save complete appears, the record is on the disk before it appears and its folder
// entry before the first model file is replaced; the folder is synced after the last rename.
TEST_F(FileSync, AStagedSavesFilesAndItsRecordAreOnTheDiskBeforeTheyCount) {
  const std::vector<std::string> names{"Demo.INI", "Demo.GLM", "Demo.GA1", "Demo.bmp"};
  for (const std::string& name : names) dir_.Write(name, "old " + name);
  std::set<std::string> targets;
  {
    StagedSave save(dir_ / "Demo.INI");
    for (const std::string& name : names) {
      std::string error;
      const std::string staged = save.Stage(dir_ / name, &error);
      ASSERT_FALSE(staged.empty()) << error;
      // Written as any writer does, without a sync of its own.
      std::ofstream(staged, std::ios::binary) << "new " << name;
      targets.insert(File(name));
    }
    Take();
    std::string failed, error;
    ASSERT_TRUE(save.Commit(failed, error)) << failed << ": " << error;
  }
  const std::vector<Call> calls = Take();

  // The renames over the model files, and before the first of them the one that made the record
  // appear: a rename in the folder onto no model file.
  std::vector<std::size_t> replaced;
  std::size_t record = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != Call::Rename) continue;
    if (targets.count(calls[i].to) != 0) {
      replaced.push_back(i);
    } else if (replaced.empty()) {
      record = i;
    }
  }
  ASSERT_EQ(replaced.size(), names.size()) << Show(calls);
  ASSERT_LT(record, replaced.front()) << "no record appeared before the first model file was replaced:\n"
                                      << Show(calls);
  for (std::size_t at : replaced) {
    EXPECT_LT(SyncOf(calls, calls[at].path), record)
        << calls[at].to << ": its staged file is not synced before the record appears:\n" << Show(calls);
  }
  EXPECT_LT(SyncOf(calls, calls[record].path), record) << "the record is not synced before it appears:\n" << Show(calls);
  EXPECT_LT(SyncOf(calls, folder_, record + 1), replaced.front())
      << "the record's folder is not synced before the first model file is replaced:\n" << Show(calls);
  EXPECT_LT(SyncOf(calls, folder_, replaced.back() + 1), calls.size())
      << "the folder is not synced after the renames:\n" << Show(calls);
  for (const std::string& name : names) EXPECT_EQ(dir_.Read(name), "new " + name);
}

}  // namespace
}  // namespace travon
