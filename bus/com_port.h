#pragma once
// Serial port: opens a terminal device, sets its line, writes text, switches DTR and delivers
// received text to a callback on the main thread through its event thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/permission_advice.h"
#include "bus/port_folders.h"
#include "bus/serial_line.h"

namespace travon {

class TCommThread;

class EComError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TParity { ptNONE, ptODD, ptEVEN, ptMARK, ptSPACE };
enum TStopBit { sbONE, sbONE5, snTWO };
enum TReceiveMode { rmRAW, rmTERM };

class TComPort;
class TerminalUsers;
using TPortNotify = std::function<void(TComPort& Sender)>;
using TReceiveProc = std::function<void(const std::string& Data)>;
using TStatusChanged = std::function<void(bool Status)>;

class TComPort : public SerialLine {
 public:
  TComPort();
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // Device path; "COMn" names /dev/ttyS<n-1>.
  std::string Port = "COM1";
  std::uint32_t Baud = 9600;
  std::uint8_t DataBits = 8;
  TParity Parity = ptNONE;
  TStopBit StopBits = sbONE;
  // Kept for the settings; Linux sizes its driver queues itself.
  std::uint32_t WinQSizeIn = 8192;
  std::uint32_t WinQSizeOut = 8192;
  TReceiveMode ReceiveMode = rmTERM;
  // Where Open looks for other programs that use the device: the machine's own folders.
  SerialPortFolders Folders;

  TPortNotify OnPortOpen;
  TPortNotify OnPortClose;
  TReceiveProc ReceiveCallBack;
  // Status is true while the line is on.
  TStatusChanged OnCTSChanged;
  TStatusChanged OnDSRChanged;
  TStatusChanged OnRingChanged;
  TStatusChanged OnRLSDChanged;
  // A line error, or the device hung up (adapter unplugged).
  TPortNotify OnError;
  // The device hung up; fired once, after OnError and the report of the lost connection. The port
  // stays open (and useless) until it is closed.
  TPortNotify OnConnectionLost;

  // Main thread. Open raises EComError when the device cannot be opened.
  void Open();
  void Close();
  bool IsOpen() const { return open_.load(); }

  // Bus thread while open; a closed port does nothing.
  void SetDTR(int level) override;
  void SendString(const std::string& text) override;
  void DrainOutput() override;
  bool LineLost() const override;
  std::uint32_t LineBaud() const override;
  void DiscardInput() override;
  std::uint64_t InputArrived() const override;
  std::uint64_t InputPassedOn() const override { return passed_on_.load(); }

  // Coded terminator, "#13#10" for carriage return and line feed.
  std::string GetTerminator() const;
  void SetTerminator(const std::string& coded);

  // Inside ReceiveCallBack: false when the text being delivered was read before the last
  // DiscardInput (outside a delivery: true).
  bool DeliveryIsCurrent() const;
  // Inside ReceiveCallBack: the stream position (as InputArrived counts) just past the text
  // being delivered (outside a delivery: 0).
  std::uint64_t DeliveryEnd() const { return delivering_ ? delivery_end_ : 0; }

 private:
  void HandleReceive(int count);
  void HandleStatus(std::uint32_t mask, int modem, bool hang_up);

  std::shared_ptr<TCommThread> thread_;
  std::atomic<bool> open_{false};
  std::atomic<std::uint32_t> line_baud_{9600};
  std::string terminator_ = "\r\n";

  // Guards the device against Close while the bus thread writes, and reads with the receive
  // buffer against DiscardInput.
  mutable std::mutex io_lock_;
  std::string rx_buffer_;
  std::atomic<std::uint64_t> input_generation_{0};
  std::uint64_t read_count_ = 0;  // bytes read from the device since construction
  std::atomic<std::uint64_t> passed_on_{0};
  bool delivering_ = false;
  std::uint64_t delivery_generation_ = 0;
  std::uint64_t delivery_end_ = 0;
  // Cleared by the destructor, so a delivery whose callback destroyed the port stops there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Device path for a port name: "COMn" and "\\.\COMn" become /dev/ttyS<n-1>, others stay.
std::string SerialDevicePath(const std::string& port);

// Appends the serial ports that open as terminals and that no other program holds, and returns
// how many it appended: the kernel's serial devices (tty class entries with a device, whatever
// their name), Bluetooth lines (rfcomm*), the aliases serial0, serial1, serial/by-id/* and
// serial/by-path/*, and the links of the card simulators that run; each group in natural order.
// Never a virtual console, tty, console, ptmx or a shell's pseudo-terminal.
int EnumSerialPorts(std::vector<std::string>* list, const SerialPortFolders& folders = {});
// The same with a look at the machine's processes already taken, which serves a whole listing.
// With `refused`, the devices left out because the system refuses to open them for permission are
// appended there, each device once (by the first of its names), in the order of the list.
int EnumSerialPorts(std::vector<std::string>* list, const SerialPortFolders& folders, const TerminalUsers& users,
                    std::vector<PermissionRefusal>* refused = nullptr);
// Whether the device opens as a terminal that no other program uses (what EnumSerialPorts offers).
bool SerialPortOpens(const std::string& path, const TerminalUsers& users);

}  // namespace travon
