#pragma once
// The few operations the bus master needs of its serial line, so a recording double can stand
// between the bus master and the port.

#include <cstdint>
#include <string>

namespace travon {

class SerialLine {
 public:
  // Writes all bytes; returns without waiting for the transmission.
  virtual void SendString(const std::string& text) = 0;
  // 1 raises DTR, 0 clears it.
  virtual void SetDTR(int level) = 0;
  // The speed the line runs at (bits per second).
  virtual std::uint32_t LineBaud() const = 0;
  // Waits until every byte written so far has left the port (the kernel's drain of the output).
  virtual void DrainOutput() = 0;
  // The device hung up (adapter unplugged, other side gone): nothing written arrives any more.
  virtual bool LineLost() const = 0;
  // Drops every received byte not yet delivered, in the driver and in the receive buffer.
  virtual void DiscardInput() = 0;
  // Received bytes counted in the order they arrived, as positions in one stream that is never
  // reset: how many have arrived so far, passed on or still waiting to be read (the main thread
  // reads them, and it may be busy elsewhere). Dropped bytes are not counted.
  virtual std::uint64_t InputArrived() const = 0;
  // How many of them have been passed on: delivered, or kept towards the next message.
  virtual std::uint64_t InputPassedOn() const = 0;

 protected:
  ~SerialLine() = default;
};

}  // namespace travon
