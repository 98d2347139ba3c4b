#pragma once
// A stop watch on the high-resolution counter, and the busy wait that paces the card search.

#include <cstdint>

namespace travon {

class TStopWatch {
 public:
  // Reads the counter's frequency; starts at once when asked.
  explicit TStopWatch(bool start_now = false);

  void Start();
  std::int64_t ReadCounter() const;
  // Milliseconds since the start; a watch that was never started starts now (and gives 0).
  std::int64_t ElapsedMs();

  std::int64_t Frequency = 1000;  // counter steps per second
  bool Started = false;
  bool HighRes = false;
  std::int64_t StartCount = 0;
};

// Waits without processing any message until more than `ms` milliseconds have passed.
void DelayBusy(std::uint32_t ms);

}  // namespace travon
