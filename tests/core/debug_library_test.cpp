/*
 * Tests how the error channel finds, binds and releases libWexlog.so in the program folder, and
 * where DebugOut writes in each state. Each test points the program folder at a fresh temporary
 * folder and copies one build variant of the library into it, so every test loads a separate
 * module whose call counters start at zero. CallsOf reads those counters through RTLD_NOLOAD,
 * which finds the module already loaded instead of loading another. Counts are read as {version,
 * open, close}.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/error_channel.h"
#include "tests/support/temp_folder.h"
#include "tests/support/output_capture.h"
#include "tests/support/scripted_dialogs.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using testing::FdCapture;
using testing::ScopedScriptedDialogs;

struct Calls {
  int version = 0;
  int open = 0;
  int close = 0;
  bool operator==(const Calls&) const = default;
};

// The call counts of the double loaded from folder (the same module the error channel bound).
Calls CallsOf(const std::string& folder) {
  Calls calls;
  // With RTLD_NOLOAD the result is null when the module is not loaded, and all counts then stay
  // zero.
  void* handle = ::dlopen((folder + "/libWexlog.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return calls;
  auto get = reinterpret_cast<void (*)(int*, int*, int*)>(::dlsym(handle, "WexlogDoubleCalls"));
  if (get != nullptr) get(&calls.version, &calls.open, &calls.close);
  ::dlclose(handle);
  return calls;
}

// Each test gets a fresh folder as the program's folder; a double is copied into it, so it is
// a module of its own with counters at zero.
class DebugLibrary : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramFolderForTesting(folder_); }
  void TearDown() override {
    ClearDebugLibHandle();
    SetProgramFolderForTesting("");
  }
  void InstallDouble(const char* variant) {
    fs::copy_file(fs::path(TRAVON_WEXLOG_DOUBLES) / variant / "libWexlog.so", fs::path(folder_) / "libWexlog.so");
  }
  test::TempFolder dir_;
  // Must be declared after dir_, since members are built in declaration order and this reads
  // dir_'s path.
  const std::string folder_ = dir_.Path();
};

TEST_F(DebugLibrary, WithoutTheLibraryNothingIsBound) {
  ScopedScriptedDialogs dialogs;
  OpenDebugOutput();
  EXPECT_FALSE(DebugLibLoaded());
  CloseDebugOutput();
  EXPECT_FALSE(DebugLibLoaded());
  EXPECT_TRUE(dialogs.script.messages.empty());
}

TEST_F(DebugLibrary, BindsTheExportsAndDebugOutWritesToTheStandardOutput) {
  InstallDouble("full");
  ScopedScriptedDialogs dialogs;
  // Looking the library up does not store the handle.
  EXPECT_NE(VantorDebugDLL_GetHandle(), nullptr);
  EXPECT_FALSE(DebugLibLoaded());

  OpenDebugOutput();
  ASSERT_TRUE(DebugLibLoaded());
  // Opening called the version export and the channel opener once each.
  EXPECT_EQ(CallsOf(folder_), (Calls{1, 1, 0}));

  void* handle = ::dlopen((folder_ + "/libWexlog.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto arguments =
      reinterpret_cast<void (*)(std::FILE***, TDebugChannel**)>(::dlsym(handle, "WexlogDoubleArguments"));
  std::FILE** output = nullptr;
  TDebugChannel* channels = nullptr;
  arguments(&output, &channels);
  ::dlclose(handle);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(*output, stdout);
  ASSERT_NE(channels, nullptr);
  // The installed library sets Kind to 1 through the channel count. The last entry carrying
  // kDebugChannelCount shows the full channel array was passed.
  EXPECT_EQ(channels[kDebugChannelCount - 1].Kind, static_cast<std::uint32_t>(kDebugChannelCount));

  FdCapture out(1);
  DebugOut("abc");
  // While bound, the text goes to standard output followed by a NUL and CR LF, six bytes in all.
  EXPECT_EQ(out.Finish(), std::string("abc\0\r\n", 6));

  CloseDebugOutput();
  EXPECT_EQ(CallsOf(folder_), (Calls{1, 1, 1}));
  EXPECT_FALSE(DebugLibLoaded());
  FdCapture err(2);
  DebugOut("abc");
  // Once closed, DebugOut falls back to the framed form on stderr.
  EXPECT_EQ(err.Finish(), ">>>\r\nabc\r\n<<<");
  EXPECT_TRUE(dialogs.script.messages.empty());
}

TEST_F(DebugLibrary, FailedWriteToTheStandardOutputReachesTheCaller) {
  InstallDouble("full");
  OpenDebugOutput();
  ASSERT_TRUE(DebugLibLoaded());
  // Flushed before fd 1 is swapped, so earlier buffered output does not meet the read-only
  // descriptor.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  ::dup2(read_only, 1);
  ::close(read_only);
  EXPECT_THROW(DebugOut("lost"), std::runtime_error);
  // Clears the error flag left on stdout, so later output in the process is unaffected.
  std::clearerr(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  CloseDebugOutput();
}

TEST_F(DebugLibrary, MissingVersionExportStillOpensTheChannels) {
  InstallDouble("no_version");
  ScopedScriptedDialogs dialogs;
  OpenDebugOutput();
  EXPECT_TRUE(DebugLibLoaded());
  EXPECT_EQ(CallsOf(folder_), (Calls{0, 1, 0}));
  CloseDebugOutput();
  EXPECT_EQ(CallsOf(folder_), (Calls{0, 1, 1}));
  EXPECT_TRUE(dialogs.script.messages.empty());
}

TEST_F(DebugLibrary, LibraryMissingAtStartIsClosedOnceAtTheEnd) {
  ScopedScriptedDialogs dialogs;
  OpenDebugOutput();
  EXPECT_FALSE(DebugLibLoaded());
  InstallDouble("full");
  CloseDebugOutput();
  // Close binds the library that was absent at open and calls only its closer.
  EXPECT_EQ(CallsOf(folder_), (Calls{0, 0, 1}));
  EXPECT_FALSE(DebugLibLoaded());
}

TEST_F(DebugLibrary, FailingExportsAreReportedAndTheCloseFailureSwallowed) {
  InstallDouble("throwing");
  ScopedScriptedDialogs dialogs;
  OpenDebugOutput();
  EXPECT_EQ(CallsOf(folder_), (Calls{1, 1, 0}));
  CloseDebugOutput();
  EXPECT_EQ(CallsOf(folder_), (Calls{1, 1, 1}));
  // Each message names the export with a Dyn prefix and the exception text. The close failure
  // yields no message.
  EXPECT_EQ(dialogs.script.messages, (std::vector<std::string>{"DynDBVantorVersion23: version refused",
                                                               "DynOpenDebugChannels: open refused"}));
}

// The folder is checked on every call, and "DEVMODE" does not count for "devmode".
TEST_F(DebugLibrary, DeveloperModeFollowsTheSwitchFileEachTime) {
  EXPECT_FALSE(DevEnvironmentPresent());
  const fs::path flag = fs::path(folder_) / "devmode";
  { std::FILE* f = std::fopen(flag.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_TRUE(DevEnvironmentPresent());
  fs::remove(flag);
  EXPECT_FALSE(DevEnvironmentPresent());
  { std::FILE* f = std::fopen((fs::path(folder_) / "DEVMODE").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_FALSE(DevEnvironmentPresent());
}

}  // namespace
}  // namespace travon
