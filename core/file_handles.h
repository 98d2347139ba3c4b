#pragma once
// Owners of a descriptor and of an open folder listing, and the error texts of the file helpers.

#include <dirent.h>
#include <unistd.h>

#include <string>

namespace travon {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Hands the descriptor on: it is no longer closed here.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// "<what> "<path>": <the system's text for err>".
std::string ErrnoText(const std::string& what, const std::string& path, int err);
// Sets *error when error is given.
void SetError(std::string* error, std::string text);

}  // namespace travon
