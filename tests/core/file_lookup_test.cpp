/*
 * Tests the file helpers against a fresh temporary folder per test: name lookup in any letter
 * case, extension changes that pick up the spelling already on disk, reading a whole file, atomic
 * replacement through a temporary file, piecewise writes through a descriptor callback, and the
 * program, beside-program and user data folders. Each write test checks that the target keeps its
 * old bytes on failure and that no temporary is left behind.
 */
#include "core/file_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// The fixture gives each test Modell1.INI, Modell1.GLM and the folder Sub, so a folder starts with
// three entries; the Count checks below rely on that.
class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Modell1.INI", "ini");
    dir_.Write("Modell1.GLM", "glm");
    std::filesystem::create_directory(dir_ / "Sub");
  }
  test::TempFolder dir_;
};

TEST_F(FileLookupTest, FindsExactThenAnyCaseMatch) {
  struct Case {
    std::string asked;
    std::string found;
  };
  // A name that exists in another case resolves to the spelling on disk. A missing name comes back
  // as asked. So does a name that only starts like an existing one.
  const Case cases[] = {
      {"Modell1.INI", "Modell1.INI"},   // exact
      {"modell1.ini", "Modell1.INI"},   // other case
      {"MODELL1.glm", "Modell1.GLM"},   //
      {"sub", "Sub"},                   // a folder too
      {"Modell2.INI", "Modell2.INI"},   // missing: unchanged
      {"Modell1.INI2", "Modell1.INI2"}, // no prefix match
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindFileNoCase(dir_ / c.asked), dir_ / c.found) << c.asked;
  }
  EXPECT_TRUE(FileExistsNoCase(dir_ / "modell1.Ini"));
  EXPECT_FALSE(FileExistsNoCase(dir_ / "Modell2.INI"));
  EXPECT_FALSE(FileExistsNoCase(""));
  EXPECT_EQ(FindFileNoCase(""), "");
  // A missing parent folder ends the lookup, and the whole path is returned unchanged, lowercase
  // name included.
  EXPECT_EQ(FindFileNoCase(dir_ / "nofolder/modell1.ini"), dir_ / "nofolder/modell1.ini");
}

TEST_F(FileLookupTest, RelativeNamesAreLookedUpInTheCurrentFolder) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  // The result stays relative, with no folder prefix added.
  EXPECT_EQ(FindFileNoCase("MODELL1.ini"), "Modell1.INI");
  EXPECT_EQ(ChangeFileExtNoCase("Modell1.GLM", ".ini"), "Modell1.INI");
  // Puts the working folder back so later tests see the one they started with.
  std::filesystem::current_path(old);
}

TEST_F(FileLookupTest, ChangeFileExtFindsTheExistingSpelling) {
  EXPECT_EQ(ChangeFileExtNoCase(dir_ / "Modell1.GLM", ".ini"), dir_ / "Modell1.INI");
  // The case of the requested extension does not matter once a file with that extension exists.
  EXPECT_EQ(ChangeFileExtNoCase(dir_ / "Modell1.GLM", ".INI"), dir_ / "Modell1.INI");
  // A name without an extension gets the new one appended.
  EXPECT_EQ(ChangeFileExtNoCase(dir_ / "Modell1", ".glm"), dir_ / "Modell1.GLM");
  // Not there yet: the new name as given.
  EXPECT_EQ(ChangeFileExtNoCase(dir_ / "Modell1.INI", ".GA1"), dir_ / "Modell1.GA1");
  // The dot in the folder name a.b is not taken as the start of an extension.
  EXPECT_EQ(ChangeFileExtNoCase(dir_ / "a.b/Modell1", ".GA2"), dir_ / "a.b/Modell1.GA2");
}

TEST_F(FileLookupTest, ReadWholeFile) {
  // The explicit length of 6 keeps the embedded NUL; without it the string would end after "a".
  dir_.Write("bin", std::string("a\0b\r\n\xFF", 6));
  std::string bytes, error;
  ASSERT_TRUE(ReadWholeFile(dir_ / "bin", bytes, &error)) << error;
  EXPECT_EQ(bytes, std::string("a\0b\r\n\xFF", 6));
  EXPECT_FALSE(ReadWholeFile(dir_ / "missing", bytes, &error));
  EXPECT_FALSE(error.empty());
  // A folder cannot be read as a file, and the error pointer may be left out.
  EXPECT_FALSE(ReadWholeFile(dir_ / "Sub", bytes));
  EXPECT_FALSE(ReadWholeFile("", bytes));
}

TEST_F(FileLookupTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  // A mode other than the default shows whether the replacement keeps the old file's mode.
  ASSERT_EQ(::chmod((dir_ / "Modell1.INI").c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(dir_ / "Modell1.INI", "new", &error)) << error;
  EXPECT_EQ(dir_.Read("Modell1.INI"), "new");
  struct stat st{};
  ASSERT_EQ(::stat((dir_ / "Modell1.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_TRUE(WriteFileAtomically(dir_ / "Fresh.GA1", ""));
  EXPECT_EQ(dir_.Read("Fresh.GA1"), "");
  // Four entries mean no temporary was left next to the files.
  EXPECT_EQ(dir_.Count(), 4u);  // two files, Sub, Fresh.GA1
}

TEST_F(FileLookupTest, AtomicWriteFollowsASymbolicLink) {
  std::filesystem::create_symlink(dir_ / "Modell1.INI", dir_ / "link.ini");
  ASSERT_TRUE(WriteFileAtomically(dir_ / "link.ini", "through link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.ini"));
  // The write goes through the link to its target, and the link itself stays.
  EXPECT_EQ(dir_.Read("Modell1.INI"), "through link");
}

TEST_F(FileLookupTest, FailedWriteLeavesTheOldFile) {
  std::string error;
  // The target is a folder: the rename fails after the temporary was written.
  std::filesystem::create_directory(dir_ / "Sub/Busy.INI");
  dir_.Write("Sub/Busy.INI/inner", "x");
  EXPECT_FALSE(WriteFileAtomically(dir_ / "Sub/Busy.INI", "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Sub/Busy.INI"));
  // Only Busy.INI is left in Sub.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "Sub"), {}), 1);  // no temporary left

  EXPECT_FALSE(WriteFileAtomically(dir_ / "missing/Modell1.INI", "new", &error));
  EXPECT_FALSE(WriteFileAtomically("", "new", &error));
  // A path ending in a slash names no file and must fail.
  EXPECT_FALSE(WriteFileAtomically(dir_.Path() + "/", "new", &error));
  EXPECT_EQ(dir_.Read("Modell1.INI"), "ini");
}

TEST_F(FileLookupTest, PiecewiseWriteThatFailsOrThrowsLeavesTheOldFileAndNoTemporary) {
  const std::size_t files_before = dir_.Count();
  std::string error;
  const auto half_then_fail = [](int fd) {
    WriteAllToDescriptor(fd, "half");
    // Sets errno to ENOSPC before reporting failure; the error text is expected to name the target
    // file.
    errno = ENOSPC;
    return false;
  };
  EXPECT_FALSE(WriteFileAtomicallyWith(dir_ / "Modell1.INI", half_then_fail, &error));
  EXPECT_NE(error.find("Modell1.INI"), std::string::npos) << error;
  EXPECT_FALSE(WriteFileAtomicallyWith(dir_ / "None.bmp", half_then_fail));
  const auto half_then_throw = [](int fd) -> bool {
    WriteAllToDescriptor(fd, "half");
    throw std::bad_alloc();
  };
  // An exception from the writer propagates rather than turning into false, and the old file still
  // stays as it was.
  EXPECT_THROW(WriteFileAtomicallyWith(dir_ / "Modell1.INI", half_then_throw), std::bad_alloc);
  EXPECT_EQ(dir_.Read("Modell1.INI"), "ini");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "None.bmp"));
  EXPECT_EQ(dir_.Count(), files_before);  // no temporary left

  ASSERT_TRUE(WriteFileAtomicallyWith(dir_ / "Modell1.INI", [](int fd) {
    // The writer gets one descriptor, so separate writes are joined in order.
    return WriteAllToDescriptor(fd, "in ") && WriteAllToDescriptor(fd, "pieces");
  }));
  EXPECT_EQ(dir_.Read("Modell1.INI"), "in pieces");
}

TEST(ProgramFolder, ExecutableFolderHoldsThisTest) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder + "/test_core"));
  const std::string beside = BesideProgramFolder();
  // When the program folder is writable, the beside-program folder is that folder. Otherwise it is
  // some other existing folder.
  if (::access(folder.c_str(), W_OK) == 0) {
    EXPECT_EQ(beside, folder);
  } else {
    EXPECT_TRUE(std::filesystem::is_directory(beside));
  }
}

// Sets an environment variable for the scope, then puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable. Only the name pointer is stored, so it must outlive the
  // object; these tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramFolder, UserDataFolderFollowsXdgThenHome) {
  test::TempFolder dir;
  {
    ScopedEnv xdg("XDG_DATA_HOME", (dir / "data/").c_str());
    // The trailing slash in XDG_DATA_HOME does not double the separator, and missing parents are
    // created.
    EXPECT_EQ(UserDataFolder(), dir / "data/Travon");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data/Travon"));  // created with its parents
  }
  {
    // A relative XDG_DATA_HOME is ignored, so the folder falls back to HOME/.local/share.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    ScopedEnv home("HOME", dir.Path().c_str());
    EXPECT_EQ(UserDataFolder(), dir / ".local/share/Travon");
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".local/share/Travon"));
  }
}

}  // namespace
}  // namespace travon
