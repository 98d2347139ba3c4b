#pragma once
// One save of a model folder at a time: a save holds an exclusive lock on the folder (flock on the
// folder itself: nothing is created for it, and the lock goes with the process however it ends).
// A second save does not wait on the main thread: it is refused with the name of the program that
// saves. Where the file system has no such locks (some network shares) the save goes on unlocked.

#include <string>

#include "core/file_handles.h"

namespace travon {

class ModelLock {
 public:
  enum class State { Held, Busy, Unsupported };

  explicit ModelLock(const std::string& folder);
  ModelLock(const ModelLock&) = delete;
  ModelLock& operator=(const ModelLock&) = delete;

  State Get() const { return state_; }
  // For Busy: "das Modell in "<folder>" wird gerade von <program> (pid N) gespeichert".
  const std::string& Why() const { return why_; }

 private:
  FileDescriptor fd_;
  State state_ = State::Unsupported;
  std::string why_;
};

}  // namespace travon
