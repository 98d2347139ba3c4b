#pragma once
// Waits of the window tests: the event loop (and the main thread's jobs) runs until a condition
// holds. The bound only keeps a broken test from hanging.

#include <chrono>
#include <functional>

#include "core/main_thread.h"

namespace travon::test {

// Processes messages until done() holds; false when the timeout passed first.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ProcessMessagesFor(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace travon::test
