#include "bus/comm_thread.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <utility>

#include "bus/device_number.h"
#include "bus/terminal_users.h"
#include "core/error_channel.h"
#include "core/main_thread.h"

namespace travon {
namespace {

struct SpeedCode {
  std::uint32_t baud;
  speed_t code;
};

constexpr std::array<SpeedCode, 30> kSpeeds{{
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

bool SpeedFor(std::uint32_t baud, speed_t& code) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.baud == baud) {
      code = s.code;
      return true;
    }
  }
  return false;
}

// Raw binary mode without flow control, receiver on, modem lines ignored.
void MakeRaw(termios& tio) {
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

void ApplyFrame(termios& tio, std::uint8_t data_bits, int parity, int stop_bits) {
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  switch (data_bits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  switch (parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;           // odd
    case 2: tio.c_cflag |= PARENB; break;                    // even
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;  // mark
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;           // space
    default: break;
  }
  // Linux has no one and a half stop bits; the UART sends 1.5 for CSTOPB at five data bits.
  if (stop_bits != 0) tio.c_cflag |= CSTOPB;
}

bool SameErrorCounts(const serial_icounter_struct& a, const serial_icounter_struct& b) {
  return a.frame == b.frame && a.overrun == b.overrun && a.parity == b.parity && a.brk == b.brk &&
         a.buf_overrun == b.buf_overrun;
}

// Modem lines and error counters are sampled this often where the driver reports them.
constexpr int kStatusSampleMs = 50;

}  // namespace

std::shared_ptr<TCommThread> TCommThread::Create(const std::string& device, const SerialPortFolders& folders) {
  std::shared_ptr<TCommThread> t(new TCommThread());
  const int fd = OpenUnusedTerminal(device, TerminalUsers(folders), t->open_error_);
  if (fd < 0) return t;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    t->open_error_ = std::strerror(errno);
    ::close(fd);
    return t;
  }
  // The exclusive flag belongs to the terminal, not to this descriptor. A pseudo-terminal lives
  // on while its other side is open (a simulator keeps it), so the flag would outlive a program
  // that ends without closing the port (killed, exit()) and keep every later program out; there
  // the look and the advisory lock, which end with the process, keep others out. A real serial
  // port loses the flag with its last close.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !IsPseudoTerminal(st.st_rdev)) {
    ::ioctl(fd, TIOCEXCL);
    t->exclusive_ = true;
  }
  MakeRaw(tio);
  ApplyFrame(tio, 8, 2, 0);
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  ::tcsetattr(fd, TCSANOW, &tio);
  ::tcflush(fd, TCIOFLUSH);
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);  // refused by pseudo-terminals; ignored
  t->device_ = fd;
  t->wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return t;
}

TCommThread::~TCommThread() {
  CloseDevice();
  if (wake_ >= 0) ::close(wake_);
}

bool TCommThread::SetCommParams(std::uint32_t baud, std::uint8_t data_bits, int parity, int stop_bits) {
  if (device_ < 0) return false;
  termios tio{};
  if (::tcgetattr(device_, &tio) != 0) return false;
  bool valid = true;
  speed_t code{};
  if (SpeedFor(baud, code)) {
    cfsetispeed(&tio, code);
    cfsetospeed(&tio, code);
  } else {
    valid = false;  // the previous speed stays in force
  }
  MakeRaw(tio);
  ApplyFrame(tio, data_bits, parity, stop_bits);
  return ::tcsetattr(device_, TCSANOW, &tio) == 0 && valid;
}

std::uint32_t TCommThread::CurrentBaud() const {
  termios tio{};
  if (device_ < 0 || ::tcgetattr(device_, &tio) != 0) return 0;
  const speed_t code = cfgetospeed(&tio);
  for (const SpeedCode& s : kSpeeds) {
    if (s.code == code) return s.baud;
  }
  return 0;
}

int TCommThread::ReadBytes(char* buffer, int count) {
  int total = 0;
  while (device_ >= 0 && total < count) {
    const ssize_t n = ::read(device_, buffer + total, static_cast<std::size_t>(count - total));
    if (n > 0) {
      total += static_cast<int>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return total;
}

int TCommThread::WriteBytes(const char* buffer, int count) {
  int total = 0;
  int stalls = 0;
  while (device_ >= 0 && total < count) {
    const ssize_t n = ::write(device_, buffer + total, static_cast<std::size_t>(count - total));
    if (n > 0) {
      total += static_cast<int>(n);
      stalls = 0;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && stalls++ < 20) {
      // Output queue full: wait a little for the driver to take the bytes.
      pollfd p{device_, POLLOUT, 0};
      ::poll(&p, 1, 50);
    } else {
      break;
    }
  }
  return total;
}

void TCommThread::Start() {
  auto self = shared_from_this();
  thread_ = std::thread([self] { self->Execute(); });
}

void TCommThread::SignalStop() {
  stop_.store(true);
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }
}

void TCommThread::Finish() {
  if (!thread_.joinable()) return;
  if (held_) {
    // Called from inside this thread's own hand-over: it ends when the hand-over returns.
    thread_.detach();
    return;
  }
  WaitRunningJobs([this] { return ended_.load(); });
  thread_.join();
}

void TCommThread::CloseDevice() {
  if (device_ >= 0) {
    // The flag set at the open is given back with the port, whoever else still has the device open.
    if (exclusive_) ::ioctl(device_, TIOCNXCL);
    ::close(device_);
    device_ = -1;
  }
}

void TCommThread::Execute() {
  ::pthread_setname_np(::pthread_self(), "port events");
  // One step above normal priority where the process may raise it.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -1);
  int modem = 0;
  const bool modem_known = ::ioctl(device_, TIOCMGET, &modem) == 0;
  serial_icounter_struct counts{};
  const bool counts_known = ::ioctl(device_, TIOCGICOUNT, &counts) == 0;
  const int timeout = modem_known || counts_known ? kStatusSampleMs : -1;
  bool device_live = true;

  while (!stop_.load()) {
    std::array<pollfd, 2> fds{{{device_live ? device_ : -1, POLLIN, 0}, {wake_, POLLIN, 0}}};
    const int r = ::poll(fds.data(), fds.size(), timeout);
    if (stop_.load()) break;
    if (r < 0 && errno == EINTR) continue;
    if (fds[1].revents != 0) {
      std::uint64_t value = 0;
      [[maybe_unused]] ssize_t n = ::read(wake_, &value, sizeof value);
    }
    std::uint32_t mask = 0;
    bool hang_up = false;
    if (fds[0].revents & POLLIN) mask |= evRxChar;
    if (device_live && (r < 0 || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))) {
      // Adapter gone or device failing: reported once, the device is no longer watched.
      mask |= evErr;
      hang_up = true;
      device_live = false;
      hung_up_.store(true);
    }
    if (modem_known && device_live) {
      int now = 0;
      if (::ioctl(device_, TIOCMGET, &now) == 0) {
        const int changed = now ^ modem;
        if (changed & TIOCM_CTS) mask |= evCTS;
        if (changed & TIOCM_DSR) mask |= evDSR;
        if (changed & TIOCM_CD) mask |= evRLSD;
        if (changed & TIOCM_RNG) mask |= evRing;
        modem = now;
      }
    }
    if (counts_known && device_live) {
      serial_icounter_struct now{};
      if (::ioctl(device_, TIOCGICOUNT, &now) == 0) {
        if (!SameErrorCounts(now, counts)) mask |= evErr;
        counts = now;
      }
    }
    if (mask == 0) continue;
    try {
      RunOnMainThread([this, mask, modem, hang_up] {
        held_ = true;
        try {
          ProcessEvent(mask, modem, hang_up);
        } catch (...) {
          held_ = false;
          throw;
        }
        held_ = false;
      });
    } catch (...) {
      // A handler's failure (a receive callback, a bus monitor) is reported; it must not end
      // the port's event thread.
      ShowCaughtError("TCommThread.ProcessEvent");
    }
  }
  ended_.store(true);
}

void TCommThread::ProcessEvent(std::uint32_t mask, int modem, bool hang_up) {
  if (stop_.load()) return;
  int waiting = 0;
  if (device_ >= 0 && ::ioctl(device_, FIONREAD, &waiting) != 0) waiting = 0;
  if (mask & evRxChar) {
    if (OnReceive) {
      ReceiveHandler handler = OnReceive;
      handler(waiting);
    }
    mask &= ~static_cast<std::uint32_t>(evRxChar);
  }
  if (mask != 0 && OnStatus) {
    StatusHandler handler = OnStatus;
    handler(mask, modem, hang_up);
  }
}

}  // namespace travon
