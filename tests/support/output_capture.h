#pragma once
// Captures what is written to a file descriptor (stdout, stderr) while the object lives. The text
// goes to a file in memory that has no name, so nothing is left anywhere when a test is cut short.
// (GoogleTest's own CaptureStderr/CaptureStdout of this version make their file in /tmp, whatever
// TMPDIR says; use this one.)

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace travon::testing {

class FdCapture {
 public:
  explicit FdCapture(int fd) : fd_(fd) {
    std::fflush(nullptr);
    file_ = ::memfd_create("travon-capture", MFD_CLOEXEC);
    saved_ = ::dup(fd_);
    if (file_ >= 0 && saved_ >= 0) ::dup2(file_, fd_);
  }
  ~FdCapture() { Finish(); }
  FdCapture(const FdCapture&) = delete;
  FdCapture& operator=(const FdCapture&) = delete;

  // Ends the capture and returns everything written.
  std::string Finish() {
    if (saved_ >= 0) {
      std::fflush(nullptr);
      ::dup2(saved_, fd_);
      ::close(saved_);
      saved_ = -1;
    }
    if (file_ >= 0) {
      char buf[4096];
      off_t at = 0;
      for (ssize_t n; (n = ::pread(file_, buf, sizeof buf, at)) > 0; at += n) text_.append(buf, static_cast<std::size_t>(n));
      ::close(file_);
      file_ = -1;
    }
    return text_;
  }

 private:
  int fd_;
  int saved_ = -1;
  int file_ = -1;
  std::string text_;
};

}  // namespace travon::testing
