#include "config/bus_ops/stop_watch.h"

#include <chrono>
#include <ratio>

namespace travon {

namespace {

using Counter = std::chrono::steady_clock;

}  // namespace

TStopWatch::TStopWatch(bool start_now) {
  // The steady clock is the high-resolution counter; its period is fixed at compile time.
  HighRes = Counter::period::num == 1 && Counter::period::den > 1000;
  Frequency = HighRes ? static_cast<std::int64_t>(Counter::period::den) : 1000;
  if (start_now) Start();
}

void TStopWatch::Start() {
  StartCount = ReadCounter();
  Started = true;
}

std::int64_t TStopWatch::ReadCounter() const {
  const auto now = Counter::now().time_since_epoch();
  if (HighRes) return static_cast<std::int64_t>(now.count());
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::int64_t TStopWatch::ElapsedMs() {
  if (!Started) Start();
  const std::int64_t steps = ReadCounter() - StartCount;
  // Split so that steps * 1000 cannot overflow on long runs.
  return steps / Frequency * 1000 + steps % Frequency * 1000 / Frequency;
}

void DelayBusy(std::uint32_t ms) {
  TStopWatch watch(true);
  while (watch.ElapsedMs() <= static_cast<std::int64_t>(ms)) {
  }
}

}  // namespace travon
