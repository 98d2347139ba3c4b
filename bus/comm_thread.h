#pragma once
// Event thread of an open serial port: waits with poll() on the device and a wake-up descriptor
// and hands every event to the main thread, waiting there until it has run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bus/port_folders.h"

namespace travon {

// Event bits handed to the status handler.
enum : std::uint32_t {
  evRxChar = 0x0001,
  evCTS = 0x0008,
  evDSR = 0x0010,
  evRLSD = 0x0020,
  evErr = 0x0080,
  evRing = 0x0100,
};

class TCommThread : public std::enable_shared_from_this<TCommThread> {
 public:
  // Receive handler: number of bytes waiting. Status handler: event bits, modem lines (TIOCM_*),
  // and whether the device hung up.
  using ReceiveHandler = std::function<void(int count)>;
  using StatusHandler = std::function<void(std::uint32_t mask, int modem, bool hang_up)>;

  // Opens the device, unless somebody else uses it (OpenUnusedTerminal, with a look at the machine
  // as `folders` show it; why not in OpenError() when it fails), and sets its first line settings.
  static std::shared_ptr<TCommThread> Create(const std::string& device, const SerialPortFolders& folders = {});
  ~TCommThread();
  TCommThread(const TCommThread&) = delete;
  TCommThread& operator=(const TCommThread&) = delete;

  bool IsOpen() const { return device_ >= 0; }
  const std::string& OpenError() const { return open_error_; }
  int Device() const { return device_; }

  // Returns false when the device refused the settings (baud not a valid speed and the like).
  bool SetCommParams(std::uint32_t baud, std::uint8_t data_bits, int parity, int stop_bits);
  // Speed the device runs at now (0 when unknown).
  std::uint32_t CurrentBaud() const;
  int ReadBytes(char* buffer, int count);
  int WriteBytes(const char* buffer, int count);

  // Main thread only; cleared by the port before it stops the thread.
  ReceiveHandler OnReceive;
  StatusHandler OnStatus;

  void Start();
  void SignalStop();
  bool Ended() const { return ended_.load(); }
  // The device hung up or failed; set on this thread before the event is handed over.
  bool HungUp() const { return hung_up_.load(); }
  // True while the main thread runs one of this thread's hand-overs.
  bool Held() const { return held_; }
  // Ends the thread: joins it, or, from inside its own hand-over, lets it end on its own.
  void Finish();
  // Closes the device (the thread no longer touches it once stopped).
  void CloseDevice();

 private:
  TCommThread() = default;
  void Execute();
  void ProcessEvent(std::uint32_t mask, int modem, bool hang_up);

  int device_ = -1;
  bool exclusive_ = false;  // TIOCEXCL set at the open
  int wake_ = -1;
  std::string open_error_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> hung_up_{false};
  bool held_ = false;
  std::thread thread_;
};

}  // namespace travon
