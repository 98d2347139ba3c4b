#pragma once
// A named pipe in place of a model file. A reader that waits in open() for a writer would stop a
// test for good: after the bound a writer opens the pipe and closes it again, so each such reader
// reads an empty file and the test fails on what follows instead of hanging. A reader that
// refuses the pipe never meets the writer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

namespace travon::test {

class NamedPipeFile {
 public:
  explicit NamedPipeFile(const std::string& path, std::chrono::seconds bound = std::chrono::seconds(20)) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
    // The thread holds its own copy of the name; it is stopped and joined when the object goes.
    releaser_ = std::jthread([path, bound](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      const auto never = [] { return false; };
      wake.wait_for(lock, stop, bound, never);
      while (!stop.stop_requested()) {
        // Opens only while a reader waits (else ENXIO): that reader then sees the end of the file.
        // Every later reader is let go the same way.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        wake.wait_for(lock, stop, std::chrono::milliseconds(100), never);
      }
    });
  }
  NamedPipeFile(const NamedPipeFile&) = delete;
  NamedPipeFile& operator=(const NamedPipeFile&) = delete;

 private:
  std::jthread releaser_;
};

}  // namespace travon::test
