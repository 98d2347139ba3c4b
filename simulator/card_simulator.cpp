/*
 * Plays the cards' side of a serial link on a pseudo-terminal. The constructor opens the pair,
 * makes the slave side raw and starts a thread that polls the nonblocking master together with an
 * eventfd. Run splits the incoming bytes at each carriage return, and HandleLine records the line
 * and asks AnswerFor for a reply. AnswerFor looks first in the exact-text table, then for a card
 * model at the line's address field, then at the responder. Setters and frame queries share lock_
 * with that thread, while every write to the master goes through write_lock_. StopThread must end
 * the thread before the master is closed.
 */
#include "simulator/card_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "core/main_thread.h"

namespace travon::sim {
namespace {

// Value of one hexadecimal digit in either case, or -1; 'b' gives 11.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Address field of a request ("?" AA ...), -1 when it holds no two hexadecimal digits.
int RequestAddress(const std::string& request) {
  if (request.size() < 3) return -1;
  const int high = HexDigit(request[1]);
  const int low = HexDigit(request[2]);
  // "?2A..." gives 2 * 16 + 10 = 42.
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

CardSimulator::CardSimulator() {
  std::array<char, 256> name{};
  // openpty writes the slave's device path into name, and that path becomes port_name_, the name a
  // port opens.
  if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  port_name_ = name.data();
  // The cards' side keeps the terminal raw; the port sets its own side when it opens.
  termios tio{};
  ::tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  ::tcsetattr(slave_, TCSANOW, &tio);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Writing to this eventfd is how StopThread wakes Run out of its poll, which has no timeout.
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, because Run reads master_ and wake_ at once.
  thread_ = std::thread([this] { Run(); });
}

CardSimulator::~CardSimulator() {
  // The thread is gone before any descriptor below is closed, so no reply is written to a closed
  // descriptor.
  StopThread();
  if (!link_.empty()) {
    std::error_code ec;
    // Removed only while the link still points at this device, so a later simulator that relinked
    // the same path keeps its link.
    if (std::filesystem::read_symlink(link_, ec) == port_name_) std::filesystem::remove(link_, ec);
  }
  // HangUp may already have closed the master and set it to -1.
  if (master_ >= 0) ::close(master_);
  // Held until now so the cards' side never sees a hang-up while the port opens and closes.
  if (slave_ >= 0) ::close(slave_);
  if (wake_ >= 0) ::close(wake_);
}

void CardSimulator::StopThread() {
  {
    std::lock_guard lock(lock_);
    // Stored under lock_ so a waiter in Run or HandleLine cannot test the predicate and then miss
    // this notify.
    stop_.store(true);
    stopping_.notify_all();
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  // joinable keeps a second call safe, for example HangUp followed by the destructor.
  if (thread_.joinable()) thread_.join();
}

void CardSimulator::LinkAt(const std::string& path) {
  // Made beside the target name and renamed over it, so the name never dangles in between.
  const std::string temporary = path + ".new";
  // create_symlink fails on an existing name, so a leftover temporary goes first; rename then
  // replaces the target in one step. All three calls throw on failure.
  std::filesystem::remove(temporary);
  std::filesystem::create_symlink(port_name_, temporary);
  std::filesystem::rename(temporary, path);
  link_ = path;
}

void CardSimulator::SetAnswer(const std::string& request, SimAnswer answer) {
  std::lock_guard lock(lock_);
  // A second answer for the same text replaces the first.
  table_[request] = std::move(answer);
}

void CardSimulator::ClearAnswers() {
  std::lock_guard lock(lock_);
  table_.clear();
}

void CardSimulator::SetCard(int address, std::shared_ptr<SimulatedCard> card) {
  std::lock_guard lock(lock_);
  if (card) {
    cards_[address] = std::move(card);
  } else {
    cards_.erase(address);
  }
}

void CardSimulator::SetResponder(Responder responder) {
  std::lock_guard lock(lock_);
  responder_ = std::move(responder);
}

void CardSimulator::RemoveResponderAndWait() {
  Responder removed;
  {
    std::lock_guard lock(lock_);
    removed = std::exchange(responder_, nullptr);
  }
  removed = nullptr;  // let go outside the lock: what it holds may use the simulator
  // With responder_ now null no new call can start, so responder_calls_ can only fall until every
  // call that already took a copy has ended.
  WaitRunningJobs([this] {
    std::lock_guard lock(lock_);
    return responder_calls_ == 0;
  });
}

void CardSimulator::SetRecordFrames(bool record) {
  std::lock_guard lock(lock_);
  record_frames_ = record;
  // Switching recording off also drops what was kept.
  if (!record) frames_.clear();
}

std::vector<SimFrame> CardSimulator::Frames() const {
  std::lock_guard lock(lock_);
  return frames_;
}

std::vector<std::string> CardSimulator::FrameTexts() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> texts;
  for (const SimFrame& f : frames_) texts.push_back(f.text);
  return texts;
}

std::size_t CardSimulator::FrameCount() const {
  std::lock_guard lock(lock_);
  return frames_.size();
}

void CardSimulator::ClearFrames() {
  std::lock_guard lock(lock_);
  frames_.clear();
}

bool CardSimulator::WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) {
  // FrameCount takes lock_ itself, so this predicate must be called without lock_ held.
  return WaitRunningJobs([&] { return FrameCount() >= count; }, std::chrono::steady_clock::now() + timeout);
}

void CardSimulator::Send(const std::string& bytes) { Write(bytes); }

void CardSimulator::HangUp() {
  // The thread is not restarted, so after a hang-up nothing is answered any more.
  StopThread();
  // Waits out a Write in progress; -1 afterwards makes later writes do nothing.
  std::lock_guard lock(write_lock_);
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

void CardSimulator::Write(const std::string& bytes) {
  std::lock_guard lock(write_lock_);
  std::size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else {
      break;
    }
  }
}

void CardSimulator::Run() {
  std::array<char, 512> buffer{};
  while (!stop_.load()) {
    std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {wake_, POLLIN, 0}}};
    // EINTR just runs the loop again; any other poll error ends the thread.
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (stop_.load()) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, buffer.data(), buffer.size());
      if (n > 0) {
        // pending_ keeps a partial line across reads: "?20" followed by "AB\r" gives one line
        // "?20AB". A line feed after a carriage return stays at the start of the next line.
        pending_.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t cr;
        while ((cr = pending_.find('\r')) != std::string::npos) {
          const std::string line = pending_.substr(0, cr);
          pending_.erase(0, cr + 1);
          HandleLine(line);
        }
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // No terminal on the port's side right now: look again shortly.
      std::unique_lock lock(lock_);
      // poll reports a hang-up at once every time, so this 5 ms pause keeps the loop from
      // spinning; stop_ ends it early.
      stopping_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_.load(); });
    }
  }
}

void CardSimulator::HandleLine(const std::string& line) {
  // The prefix line is neither recorded nor answered; it only marks the frame that follows it.
  if (line == "\xA7") {
    prefix_seen_ = true;
    return;
  }
  {
    std::lock_guard lock(lock_);
    // The frame is recorded before any answer is written, so WaitForFrames can return before the
    // reply is sent.
    if (record_frames_) frames_.push_back({line, prefix_seen_, std::chrono::steady_clock::now()});
  }
  prefix_seen_ = false;
  const std::optional<SimAnswer> answer = AnswerFor(line);
  if (!answer || answer->silent) return;
  if (answer->delay.count() > 0) {
    std::unique_lock lock(lock_);
    // A true result means stop was requested during the delay, so the reply is dropped.
    if (stopping_.wait_for(lock, answer->delay, [this] { return stop_.load(); })) return;
  }
  // Reply "OK" goes out as "OK\r\n", or as "OK\r" when cr_only is set.
  Write(answer->reply + (answer->cr_only ? "\r" : "\r\n"));
}

std::optional<SimAnswer> CardSimulator::AnswerFor(const std::string& request) {
  std::shared_ptr<SimulatedCard> card;
  // Counts a call of the responder from taking it until its copy below is gone, so that
  // RemoveResponderAndWait can tell when nothing of it runs any more.
  struct ResponderCall {
    CardSimulator* sim = nullptr;
    ~ResponderCall() {
      if (sim == nullptr) return;
      std::lock_guard lock(sim->lock_);
      --sim->responder_calls_;
    }
  } call;
  Responder responder;
  {
    std::lock_guard lock(lock_);
    const auto row = table_.find(request);
    // An exact table match wins over any card or responder.
    if (row != table_.end()) return row->second;
    const auto found = cards_.find(RequestAddress(request));
    if (found != cards_.end()) {
      // A shared_ptr copy keeps the card alive while Respond runs outside the lock, even if
      // SetCard removes it meanwhile.
      card = found->second;
    } else if (responder_) {
      responder = responder_;
      ++responder_calls_;
      call.sim = this;
    }
  }
  if (card) {
    std::optional<SimAnswer> answer = card->Respond(request);
    if (const std::optional<int> moved = card->TakeNewAddress()) {
      std::lock_guard lock(lock_);
      // The card is moved from the address the request named to its new one, replacing any card
      // already there.
      cards_.erase(RequestAddress(request));
      cards_[*moved] = card;
    }
    return answer;
  }
  // Called without lock_ held, so the responder may itself call into the simulator.
  if (responder) return responder(request);
  return std::nullopt;
}

}  // namespace travon::sim
