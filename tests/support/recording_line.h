#pragma once
// A serial line that records every DTR switch and write with its time and passes them on.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "bus/serial_line.h"

namespace travon::test {

struct LineEvent {
  enum Kind { DtrLow, DtrHigh, Write } kind;
  std::string text;  // written bytes (Write only)
  std::chrono::steady_clock::time_point time;
};

class RecordingSerialLine : public SerialLine {
 public:
  explicit RecordingSerialLine(SerialLine& target) : target_(target) {}

  // The line takes a written frame only this long after SendString was called, as a port does
  // whose device is busy with a read; the Write event is recorded as the frame is passed on.
  void SetTakeDelay(std::chrono::microseconds delay) { take_delay_ = delay; }

  void SendString(const std::string& text) override;
  void SetDTR(int level) override;
  std::uint32_t LineBaud() const override { return target_.LineBaud(); }
  void DiscardInput() override { target_.DiscardInput(); }
  void DrainOutput() override { target_.DrainOutput(); }
  bool LineLost() const override { return target_.LineLost(); }
  std::uint64_t InputArrived() const override { return target_.InputArrived(); }
  std::uint64_t InputPassedOn() const override { return target_.InputPassedOn(); }

  std::vector<LineEvent> Events() const;
  void Clear();

 private:
  SerialLine& target_;
  mutable std::mutex lock_;
  std::vector<LineEvent> events_;
  std::atomic<std::chrono::microseconds> take_delay_{std::chrono::microseconds::zero()};
};

}  // namespace travon::test
