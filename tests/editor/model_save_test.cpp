// The layout editor's save of a model's files: what the user set on each file stays, and a save
// killed at any point of its commit leaves the model whole for the next open.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/file_lookup.h"
#include "core/file_replacement.h"
#include "core/track_network.h"
#include "editor/model/gl_matrix.h"
#include "editor/render/model_save.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModelFiles[] = {"Demo.INI", "Demo.GLM", "Demo.bmp", "Demo.GA1"};

// Two different diagrams: the one saved before and the one saved now.
bool SaveDiagram(const std::string& ini, int cols, const StagedSave::Hook& hook = {}) {
  TGlMatrix matrix;
  matrix.Width = 16;
  matrix.Cols = cols;
  matrix.Rows = 3;
  matrix.PlaceItem(9, 1, 1);
  TGleisNetz network;
  return SaveModel(matrix, network, ini, {"Demo", "/models", "Spalten " + std::to_string(cols), ""}, hook);
}

std::map<std::string, std::string> Files(const test::TempFolder& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    files[entry.path().filename().string()] = dir.Read(entry.path().filename().string());
  }
  return files;
}

TEST(LayoutModelSave, EveryFileKeepsItsModeAndGroupAndALinkedMainFileStaysALink) {
  test::TempFolder dir;
  fs::create_directory(dir / "model");
  fs::create_directory(dir / "elsewhere");
  const std::string ini = dir / "model/Demo.INI";
  test::ErrorLog errors;
  ASSERT_TRUE(SaveDiagram(ini, 5));
  // The main file lives in another folder, the model's folder holds a link to it.
  fs::rename(ini, dir / "elsewhere/Shared.INI");
  fs::create_symlink("../elsewhere/Shared.INI", ini);
  const gid_t group = ::geteuid() == 0 ? 4242 : ::getegid();
  const std::map<std::string, mode_t> modes{
      {"elsewhere/Shared.INI", 0640}, {"model/Demo.GLM", 0640}, {"model/Demo.bmp", 0664}, {"model/Demo.GA1", 0600}};
  for (const auto& [name, mode] : modes) {
    ASSERT_EQ(::chown((dir / name).c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
  }
  const std::string before = dir.Read("model/Demo.GLM");
  ASSERT_TRUE(SaveDiagram(ini, 7));
  EXPECT_NE(dir.Read("model/Demo.GLM"), before);
  EXPECT_TRUE(fs::is_symlink(ini));
  EXPECT_NE(dir.Read("elsewhere/Shared.INI").find("Name=Demo"), std::string::npos);
  for (const auto& [name, mode] : modes) {
    struct stat st{};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
    EXPECT_EQ(st.st_gid, group) << name;
  }
  std::size_t in_model = 0, elsewhere = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "model")) ++in_model;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "elsewhere")) ++elsewhere;
  EXPECT_EQ(in_model, 4u);  // no staging left
  EXPECT_EQ(elsewhere, 1u);
  EXPECT_TRUE(errors.entries.empty()) << errors.entries.front().text;
}

// The save is killed in a child process at a point of its commit; the next open (the function
// every program calls before it reads a model) finds the files of one save and nothing else.
TEST(LayoutModelSave, AKilledSaveLeavesTheOldOrTheNewModelForTheNextOpen) {
  using P = StagedSave::Point;
  struct Case {
    const char* what;
    P point;
    std::size_t count;
    bool new_model;
  };
  const Case cases[] = {
      {"all written, before the record", P::Staged, 0, false},
      {"after the record", P::Recorded, 0, true},
      {"between the renames", P::Renamed, 1, true},
      {"after the third of four renames", P::Renamed, 3, true},
  };
  for (const Case& c : cases) {
    test::TempFolder dir, reference;
    test::ErrorLog errors;
    ASSERT_TRUE(SaveDiagram(dir / "Demo.INI", 5));
    const auto old_files = Files(dir);
    ASSERT_EQ(old_files.size(), 4u);
    for (const auto& [name, bytes] : old_files) reference.Write(name, bytes);
    ASSERT_TRUE(SaveDiagram(reference / "Demo.INI", 7));
    const auto new_files = Files(reference);
    ASSERT_NE(old_files, new_files);

    const pid_t pid = ::fork();
    if (pid == 0) {
      SaveDiagram(dir / "Demo.INI", 7, [&](P at, std::size_t renamed) {
        if (at == c.point && renamed == c.count) ::kill(::getpid(), SIGKILL);
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;
    EXPECT_GT(Files(dir).size(), 4u) << c.what << ": the killed save left its staging";

    RecoverModelFolder(dir / "Demo.INI");
    // Which save each file in the folder holds.
    std::map<std::string, std::string> found, expected;
    for (const auto& [name, bytes] : Files(dir)) {
      const auto old_file = old_files.find(name), new_file = new_files.find(name);
      if (old_file == old_files.end()) {
        found[name] = "left over";
      } else {
        const bool is_old = bytes == old_file->second, is_new = bytes == new_file->second;
        found[name] = is_old && is_new ? "either" : (is_old ? "old" : (is_new ? "new" : "other"));
      }
    }
    for (const char* name : kModelFiles) {
      expected[name] = old_files.at(name) == new_files.at(name) ? "either" : (c.new_model ? "new" : "old");
    }
    EXPECT_EQ(found, expected) << c.what;
    // The open says once what it did, as information.
    ASSERT_EQ(errors.entries.size(), 1u) << c.what;
    EXPECT_EQ(errors.entries[0].kind, mkInformation) << c.what;
    EXPECT_NE(errors.entries[0].text.find(c.new_model ? "wurde abgeschlossen" : "wurde zurückgenommen"), std::string::npos)
        << c.what << ": " << errors.entries[0].text;
  }
}

}  // namespace
}  // namespace travon
