#pragma once
// Gives a test program a runtime folder of its own (XDG_RUNTIME_DIR), made before any thread
// starts and removed at the end: the simulators its tests register, and the programs and
// simulators it starts, meet there and never in the user's own folder. The folder lies in the
// folder for temporary files (TMPDIR, which CTest points into the build).
//
// A test program that another one starts with its folder (a death test's child runs main()
// again and ends through _exit()) works in that folder and leaves it to the program that made it.

#include <stdlib.h>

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
    if (ec || ::mkdtemp(pattern.data()) == nullptr) return;  // the tests then use the user's folder
    path_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    ::setenv(kMadeBy, path_.c_str(), 1);
  }
  ~OwnRuntimeFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  OwnRuntimeFolder(const OwnRuntimeFolder&) = delete;
  OwnRuntimeFolder& operator=(const OwnRuntimeFolder&) = delete;

 private:
  // Names the folder a test program made, for the test programs it starts.
  static constexpr const char* kMadeBy = "TRAVON_TEST_RUNTIME_DIR";
  std::string path_;
};

}  // namespace travon::test
