#include "bus/com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "bus/comm_thread.h"
#include "core/conversions.h"
#include "core/error_channel.h"

namespace travon {
namespace {

// One part of a coded terminator: decimal, or hexadecimal after "$" or "0x"; a byte value.
bool ParseTerminatorCode(const std::string& text, int& value) {
  std::size_t i = 0;
  int base = 10;
  if (text.size() > 1 && text[0] == '$') {
    base = 16;
    i = 1;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = DigitValue(c, base);
    if (digit < 0) return false;
    v = v * base + digit;
    if (v > 255) return false;
  }
  value = static_cast<int>(v);
  return true;
}

}  // namespace

TComPort::TComPort() = default;

TComPort::~TComPort() {
  *alive_ = false;
  Close();
}

void TComPort::Open() {
  if (IsOpen()) return;
  std::shared_ptr<TCommThread> t = TCommThread::Create(SerialDevicePath(Port), Folders);
  if (!t->IsOpen()) {
    throw EComError("TCOMPORT : cannot open " + Port + "\r" + t->OpenError());
  }
  t->OnReceive = [this](int count) { HandleReceive(count); };
  t->OnStatus = [this](std::uint32_t mask, int modem, bool hang_up) { HandleStatus(mask, modem, hang_up); };
  t->SetCommParams(Baud, DataBits, static_cast<int>(Parity), static_cast<int>(StopBits));
  const std::uint32_t speed = t->CurrentBaud();
  line_baud_.store(speed != 0 ? speed : 9600);
  {
    std::lock_guard lock(io_lock_);
    thread_ = t;
  }
  open_.store(true);
  t->Start();
  if (OnPortOpen) {
    TPortNotify handler = OnPortOpen;
    handler(*this);
  }
}

void TComPort::Close() {
  if (!IsOpen()) return;
  open_.store(false);
  std::shared_ptr<TCommThread> t;
  {
    std::lock_guard lock(io_lock_);
    t = thread_;
  }
  t->OnReceive = nullptr;
  t->OnStatus = nullptr;
  t->SignalStop();
  t->Finish();
  {
    std::lock_guard lock(io_lock_);
    t->CloseDevice();
    thread_.reset();
  }
  if (OnPortClose) {
    TPortNotify handler = OnPortClose;
    handler(*this);
  }
}

void TComPort::SetDTR(int level) {
  if (level != 0 && level != 1) return;
  std::lock_guard lock(io_lock_);
  if (!thread_ || !IsOpen()) return;
  int bits = TIOCM_DTR;
  // Pseudo-terminals refuse modem ioctls; like every line setting, the result is not looked at.
  ::ioctl(thread_->Device(), level == 1 ? TIOCMBIS : TIOCMBIC, &bits);
}

void TComPort::SendString(const std::string& text) {
  std::lock_guard lock(io_lock_);
  if (!thread_ || !IsOpen() || text.empty()) return;
  thread_->WriteBytes(text.data(), static_cast<int>(text.size()));
}

void TComPort::DrainOutput() {
  int device = -1;
  {
    // The drain runs on a duplicate of the handle, so reads on the main thread and a Close do
    // not wait for it.
    std::lock_guard lock(io_lock_);
    if (!thread_ || !IsOpen() || !thread_->IsOpen()) return;
    device = ::fcntl(thread_->Device(), F_DUPFD_CLOEXEC, 0);
  }
  if (device < 0) return;
  // A device that hung up ends the drain at once; an interrupted one is asked again.
  while (::tcdrain(device) != 0 && errno == EINTR) {
  }
  ::close(device);
}

bool TComPort::LineLost() const {
  std::lock_guard lock(io_lock_);
  if (!thread_ || !IsOpen() || !thread_->IsOpen()) return false;
  if (thread_->HungUp()) return true;
  // Asked of the device itself as well: the event thread may not have run yet.
  pollfd p{thread_->Device(), 0, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::uint32_t TComPort::LineBaud() const { return IsOpen() ? line_baud_.load() : Baud; }

void TComPort::DiscardInput() {
  std::lock_guard lock(io_lock_);
  rx_buffer_.clear();
  input_generation_.fetch_add(1);
  if (thread_ && thread_->IsOpen()) ::tcflush(thread_->Device(), TCIFLUSH);
}

std::uint64_t TComPort::InputArrived() const {
  std::lock_guard lock(io_lock_);
  int waiting = 0;
  if (!thread_ || !thread_->IsOpen() || ::ioctl(thread_->Device(), FIONREAD, &waiting) != 0 || waiting < 0)
    waiting = 0;
  return read_count_ + static_cast<std::uint64_t>(waiting);
}

bool TComPort::DeliveryIsCurrent() const {
  return !delivering_ || delivery_generation_ == input_generation_.load();
}

std::string TComPort::GetTerminator() const {
  std::string coded;
  for (const char c : terminator_) coded += "#" + std::to_string(static_cast<unsigned char>(c));
  return coded;
}

void TComPort::SetTerminator(const std::string& coded) {
  terminator_.clear();
  std::string rest = coded.empty() ? std::string() : coded.substr(1);
  while (!rest.empty()) {
    const std::size_t hash = rest.find('#');
    const std::string part = rest.substr(0, hash);
    rest = hash == std::string::npos ? std::string() : rest.substr(hash + 1);
    int code = 0;
    if (!ParseTerminatorCode(part, code)) {
      terminator_ = "\r\n";
      throw EComError("Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10");
    }
    terminator_ += static_cast<char>(code);
  }
  if (terminator_.empty()) throw EComError("Terminator string cannot be empty!");
}

void TComPort::HandleReceive(int count) {
  if (count <= 0) return;
  struct Message {
    std::string text;
    std::uint64_t end;  // stream position just past it
  };
  std::vector<Message> messages;
  std::uint64_t generation = 0;
  std::uint64_t read_end = 0;
  {
    std::lock_guard lock(io_lock_);
    if (!thread_) return;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    bytes.resize(static_cast<std::size_t>(thread_->ReadBytes(bytes.data(), count)));
    read_count_ += bytes.size();
    read_end = read_count_;
    if (!IsOpen() || !ReceiveCallBack || bytes.empty()) {  // read and lost
      passed_on_.store(read_end);
      return;
    }
    generation = input_generation_.load();
    if (ReceiveMode == rmRAW) {
      messages.push_back({std::move(bytes), read_end});
    } else {
      rx_buffer_ += bytes;
      // Every complete message goes out now, in order; a held-back one would be taken for the
      // reply to a later request. Each ends in the bytes just read, the last ones of the buffer.
      std::size_t end;
      while (!terminator_.empty() && (end = rx_buffer_.find(terminator_)) != std::string::npos) {
        end += terminator_.size();
        messages.push_back({rx_buffer_.substr(0, end), read_end - (rx_buffer_.size() - end)});
        rx_buffer_.erase(0, end);
      }
    }
  }
  const std::shared_ptr<bool> alive = alive_;
  // The bytes of this read count as passed on once their messages are delivered, or failed.
  const auto passed_on = [this, &alive, read_end] {
    if (!*alive) return;
    delivering_ = false;
    passed_on_.store(read_end);
  };
  for (const Message& message : messages) {
    if (!IsOpen() || !ReceiveCallBack) break;
    TReceiveProc callback = ReceiveCallBack;
    delivering_ = true;
    delivery_generation_ = generation;
    delivery_end_ = message.end;
    try {
      callback(message.text);
    } catch (...) {
      passed_on();
      throw;
    }
    if (!*alive) return;
    delivering_ = false;
  }
  passed_on();
}

void TComPort::HandleStatus(std::uint32_t mask, int modem, bool hang_up) {
  const std::shared_ptr<bool> alive = alive_;
  const auto fire = [&](std::uint32_t bit, const TStatusChanged& event, int line) {
    if (!*alive || !(mask & bit) || !event) return;
    TStatusChanged handler = event;
    handler((modem & line) != 0);
  };
  fire(evCTS, OnCTSChanged, TIOCM_CTS);
  fire(evDSR, OnDSRChanged, TIOCM_DSR);
  fire(evRLSD, OnRLSDChanged, TIOCM_CD);
  fire(evRing, OnRingChanged, TIOCM_RNG);
  if (!*alive || !(mask & evErr)) return;
  if (OnError) {
    TPortNotify handler = OnError;
    handler(*this);
    if (!*alive) return;
  }
  if (!hang_up) return;
  ShowError("TCOMPORT : Verbindung verloren " + Port, mkError);
  if (*alive && OnConnectionLost) {
    TPortNotify handler = OnConnectionLost;
    handler(*this);
  }
}

}  // namespace travon
