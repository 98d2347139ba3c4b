/*
 * Logs writes and DTR switches under one mutex, each stamped with the steady clock, and passes
 * them on to the target line; Events hands out a copy of the log and Clear empties it.
 */
#include "tests/support/recording_line.h"

#include <thread>

namespace travon::test {

void RecordingSerialLine::SendString(const std::string& text) {
  const std::chrono::microseconds delay = take_delay_.load();
  if (delay > std::chrono::microseconds::zero()) std::this_thread::sleep_for(delay);
  {
    std::lock_guard lock(lock_);
    events_.push_back({LineEvent::Write, text, std::chrono::steady_clock::now()});
  }
  target_.SendString(text);
}

void RecordingSerialLine::SetDTR(int level) {
  {
    std::lock_guard lock(lock_);
    // Level 0 is recorded as low, and any other level as high.
    events_.push_back({level == 0 ? LineEvent::DtrLow : LineEvent::DtrHigh, {}, std::chrono::steady_clock::now()});
  }
  target_.SetDTR(level);
}

std::vector<LineEvent> RecordingSerialLine::Events() const {
  std::lock_guard lock(lock_);
  return events_;
}

void RecordingSerialLine::Clear() {
  std::lock_guard lock(lock_);
  events_.clear();
}

}  // namespace travon::test
