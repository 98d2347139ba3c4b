#pragma once
// Gives a test program runtime folders of its own, made before any thread starts and removed at
// the end: the base of XDG_RUNTIME_DIR, and those of the login session's and the shared runtime
// folder (TRAVON_TEST_SESSION_BASE, TRAVON_TEST_SHARED_BASE, which stand for /run/user/<uid> and
// /tmp). The simulators its tests register, and the programs and simulators it starts, meet there
// and never in the user's own folders, and the user's own simulators and other builds' tests
// never meet them. The folders lie in the folder for temporary files (TMPDIR, which CTest points
// into the build).
//
// A test program that another one starts with its folder (a death test's child runs main()
// again and ends through _exit()) works in that folder and leaves it to the program that made it.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace travon::test {

class OwnRuntimeFolder {
 public:
  OwnRuntimeFolder() {
    const char* made = ::getenv(kMadeBy);
    const char* current = ::getenv("XDG_RUNTIME_DIR");
    if (made != nullptr && current != nullptr && std::string(made) == current) return;
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "travon-run-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) Fail("cannot make " + pattern);
    path_ = pattern;
    const std::string session = path_ + "/session", shared = path_ + "/shared";
    if (::mkdir(session.c_str(), 0700) != 0 || ::mkdir(shared.c_str(), 0700) != 0) Fail("cannot fill " + path_);
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    ::setenv("TRAVON_TEST_SESSION_BASE", session.c_str(), 1);
    ::setenv("TRAVON_TEST_SHARED_BASE", shared.c_str(), 1);
    ::setenv(kMadeBy, path_.c_str(), 1);
  }
  ~OwnRuntimeFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  OwnRuntimeFolder(const OwnRuntimeFolder&) = delete;
  OwnRuntimeFolder& operator=(const OwnRuntimeFolder&) = delete;

 private:
  // Without folders of its own a test would use the user's: the program does not run its tests.
  [[noreturn]] static void Fail(const std::string& why) {
    std::fprintf(stderr, "no runtime folders of the tests' own: %s\n", why.c_str());
    std::exit(1);
  }

  // Names the folder a test program made, for the test programs it starts.
  static constexpr const char* kMadeBy = "TRAVON_TEST_RUNTIME_DIR";
  std::string path_;
};

}  // namespace travon::test
