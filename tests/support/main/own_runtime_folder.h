#pragma once
// Gives a test program a runtime folder of its own (XDG_RUNTIME_DIR), made before any thread
// starts and removed at the end: the simulators its tests register, and the programs and
// simulators it starts, meet there and never in the user's own folder.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace travon::test {

class OwnRuntimeFolder {
 public:
  OwnRuntimeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "travon-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;  // the tests then use the user's folder
    path_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~OwnRuntimeFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  OwnRuntimeFolder(const OwnRuntimeFolder&) = delete;
  OwnRuntimeFolder& operator=(const OwnRuntimeFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace travon::test
