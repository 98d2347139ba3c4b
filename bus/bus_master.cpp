#include "bus/bus_master.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/error_channel.h"
#include "core/main_thread.h"

namespace travon {
namespace {

using Clock = std::chrono::steady_clock;

// "More than N milliseconds": every wait ends a little after its whole-millisecond mark.
constexpr auto kPastTheMark = std::chrono::microseconds(100);
constexpr auto kCyclePause = std::chrono::milliseconds(2);
// How often a wait for input that has reached the port looks whether it has been passed on.
constexpr auto kArrivalLook = std::chrono::milliseconds(1);

constexpr char kPrefix[] = "\xA7\r";
// The prefix as the report shows it: the same character in the program's UTF-8 text.
constexpr char kPrefixShown[] = "\xC2\xA7\r";

}  // namespace

std::chrono::microseconds WireTime(std::size_t length, std::uint32_t baud) {
  if (baud == 0) baud = 9600;
  const std::uint64_t bit_us = (static_cast<std::uint64_t>(length) + 1) * 10 * 1000000;
  return std::chrono::microseconds((bit_us + baud - 1) / baud);
}

std::uint32_t TransmitWaitMs(std::size_t length, std::uint32_t baud) {
  return static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(WireTime(length, baud)).count());
}

TSer485BusMaster::TSer485BusMaster() {
  line_ = &Port;
  Port.ReceiveMode = rmTERM;
  Port.ReceiveCallBack = [this](const std::string& data) { PortReceive(data); };
  // The adapter is gone: reported once by the port; the interface switches itself off rather
  // than time out on every request. Switching on again reopens the device.
  Port.OnConnectionLost = [this](TComPort&) {
    AfterHandOver([this] { SetActive(false); });
  };
}

TSer485BusMaster::~TSer485BusMaster() {
  {
    std::lock_guard lock(lock_);
    Active = false;
    stop_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) {
    if (thread_held_) {
      // Released from inside a hand-over the thread waits for: it ends when that returns,
      // without touching this object again.
      released_->store(true);
      thread_.detach();
    } else {
      WaitRunningJobs([this] { return thread_ended_.load(); });
      thread_.join();
    }
  }
  Port.Close();
}

void TSer485BusMaster::SetActive(bool value) {
  if (value) {
    {
      std::lock_guard lock(lock_);
      if (stop_) {
        Active = false;
        return;
      }
    }
    try {
      if (!Port.IsOpen()) Port.Open();
      if (!Port.IsOpen()) throw EComError("ComPort konnte nicht geöffnet werden! ");
    } catch (const std::exception& e) {
      ShowError(e.what(), mkError);
      return;
    }
    {
      std::lock_guard lock(lock_);
      // Waiting requests go; the request of a transaction in progress stays.
      std::erase_if(Queue, [this](const QueuedRequest& q) { return !in_transaction_ || q.id != current_id_; });
      Active = true;
      changed_.notify_all();
    }
    if (!thread_.joinable()) {
      std::shared_ptr<std::atomic<bool>> released = released_;
      thread_ = std::thread([this, released] { Execute(released); });
    }
    return;
  }
  {
    std::lock_guard lock(lock_);
    Active = false;
    // No cycle runs while off: the idle span ends here.
    SettleIdleCycles(Clock::now());
    changed_.notify_all();
  }
  // Inside a hand-over the bus thread is past its last write of the transaction and waits for
  // this very job, so it is not waited for.
  if (thread_.joinable() && !thread_held_) {
    WaitRunningJobs([this] {
      std::lock_guard lock(lock_);
      return !in_transaction_;
    });
  }
  // A callback run during the wait may have switched the interface on again.
  if (!GetActive()) Port.Close();
}

bool TSer485BusMaster::GetActive() const {
  std::lock_guard lock(lock_);
  return Active;
}

void TSer485BusMaster::SetEnabled(bool value) {
  Enabled = value;
  if (!value) SetActive(false);
}

void TSer485BusMaster::SetPollPriority(int value) {
  std::lock_guard lock(lock_);
  PollPriority = static_cast<std::uint32_t>(std::max(value, 1));
}

std::uint32_t TSer485BusMaster::GetPollPriority() const {
  std::lock_guard lock(lock_);
  return PollPriority;
}

bool TSer485BusMaster::Enqueue(const std::string& text, TBusCallback callback) {
  std::lock_guard lock(lock_);
  if (!Active) return false;
  Queue.push_back({next_id_++, std::make_unique<TBusCommand>(text, std::move(callback))});
  changed_.notify_all();
  return true;
}

int TSer485BusMaster::FindModule(int address) const {
  if (Modules == nullptr || address < 0 || address > 255) return -1;
  const int count = Modules->CardCount();
  for (int i = 0; i < count; ++i) {
    if (Modules->CardAddress(Modules->CardAt(i)) == address) return i;
  }
  return -1;
}

int TSer485BusMaster::RegisterModule(TBaseModul* card) {
  if (Modules == nullptr || card == nullptr) return -1;
  if (FindModule(Modules->CardAddress(card)) >= 0) return -1;
  const std::vector<TBusCommand*> polls = Modules->CardPollRequests(card);
  const int index = Modules->AppendCard(card);
  std::lock_guard lock(lock_);
  PollList.insert(PollList.end(), polls.begin(), polls.end());
  changed_.notify_all();
  return index;
}

void TSer485BusMaster::RemoveModule(TBaseModul* card) {
  if (card == nullptr) return;
  if (handover_depth_ > 0) {
    // The card's own callback may be running: it goes once the hand-over has returned.
    deferred_.push_back([this, card] { RemoveModule(card); });
    return;
  }
  const bool was_active = GetActive();
  SetActive(false);
  {
    const std::vector<TBusCommand*> own =
        Modules != nullptr ? Modules->CardPollRequests(card) : std::vector<TBusCommand*>{};
    std::lock_guard lock(lock_);
    std::erase_if(PollList, [&](TBusCommand* c) {
      return c->Owner == card || std::find(own.begin(), own.end(), c) != own.end();
    });
    PollCountdown = PollList.empty() ? 0 : static_cast<std::uint32_t>(PollList.size() - 1);
  }
  if (Modules != nullptr) Modules->ReleaseCard(card);
  if (was_active) SetActive(true);
}

void TSer485BusMaster::PortReceive(const std::string& text) {
  bool wake = false;
  {
    std::lock_guard lock(lock_);
    // Text read before the current request was written cannot be its reply.
    if (Port.DeliveryIsCurrent()) {
      const std::size_t cr = text.find('\r');
      if (cr != std::string::npos && RxBuffer.find('\r') == std::string::npos) {
        // Where the reply's carriage return lies in the port's stream: whether it had arrived
        // by the time-out is told by that, not by when the main thread passed it on.
        const std::uint64_t behind = text.size() - cr - 1;
        const std::uint64_t end = Port.DeliveryEnd();
        reply_end_ = end > behind ? end - behind : 0;
      }
      RxBuffer += text;
    }
    // Only the reply wait looks at the received text; any other wait sleeps on.
    wake = awaiting_reply_;
  }
  // Once the lock is free, so the woken thread does not wait for it again.
  if (wake) changed_.notify_all();
  if (OnReceive) {
    std::function<void(const std::string&)> handler = OnReceive;
    handler(text);
  }
}

void TSer485BusMaster::AfterHandOver(std::function<void()> job) {
  if (handover_depth_ > 0) {
    deferred_.push_back(std::move(job));
  } else {
    job();
  }
}

std::string TSer485BusMaster::GetRxBuffer() const {
  std::lock_guard lock(lock_);
  return RxBuffer;
}

std::vector<std::string> TSer485BusMaster::QueuedTexts() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> texts;
  for (const QueuedRequest& q : Queue) texts.push_back(q.command->Text);
  return texts;
}

std::vector<TBusCommand*> TSer485BusMaster::GetPollList() const {
  std::lock_guard lock(lock_);
  return PollList;
}

std::uint32_t TSer485BusMaster::GetPollCountdown() const {
  std::lock_guard lock(lock_);
  return PollCountdown - IdleCyclesPassed(Clock::now());
}

int TSer485BusMaster::GetPrefixCountdown() const {
  std::lock_guard lock(lock_);
  return PrefixCountdown;
}

void TSer485BusMaster::SetSerialLine(SerialLine* line) {
  std::lock_guard lock(lock_);
  line_ = line != nullptr ? line : &Port;
}

void TSer485BusMaster::Execute(std::shared_ptr<std::atomic<bool>> released) {
  // Named for the tools that show threads (top, perf) and for the benchmarks.
  ::pthread_setname_np(::pthread_self(), "bus master");
  std::unique_lock lock(lock_);
  PrefixCountdown = 30;
  while (!stop_) {
    if (!Active) {
      // Switched off: rest at the top of the cycle until switched on or stopped.
      changed_.wait(lock, [this] { return stop_ || Active; });
      continue;
    }
    lock.unlock();
    if (BusCycle(released) == CycleEnd::Released) return;
    lock.lock();
    PauseAfterCycle(lock);
    // Nothing to send and nothing to poll (no card, or polling off for all): rest until a
    // request comes or a poll request is switched on.
    changed_.wait(lock, [this] { return stop_ || !Active || HasWork(); });
  }
  lock.unlock();
  thread_ended_.store(true);
}

void TSer485BusMaster::PauseAfterCycle(std::unique_lock<std::mutex>& lock) {
  const Clock::time_point cycle_end = Clock::now();
  // While the queue is empty and the poll turn is more than one cycle away, the cycles up to it
  // find nothing to send; they pass in one wait rather than one wake-up each. A request ends
  // the wait and goes out in the cycle whose turn it would have been.
  const std::uint32_t empty = Active && !stop_ && Queue.empty() && PollCountdown > 1 && HasWork() ? PollCountdown - 1 : 0;
  if (empty == 0) {
    changed_.wait_until(lock, cycle_end + kCyclePause, [this] { return stop_; });
    return;
  }
  idle_ = true;
  idle_from_ = cycle_end;
  idle_cycles_ = empty;
  const Clock::time_point poll_turn = cycle_end + kCyclePause * (empty + 1);
  changed_.wait_until(lock, poll_turn, [this] { return stop_ || !idle_ || !Active || !Queue.empty() || !HasWork(); });
  if (!idle_) return;  // ended by a switch-off
  const Clock::time_point now = Clock::now();
  const std::uint32_t passed = SettleIdleCycles(now);
  if (stop_ || !Active || now >= poll_turn) return;
  // The pause before the next cycle still runs.
  changed_.wait_until(lock, cycle_end + kCyclePause * (passed + 1), [this] { return stop_; });
}

std::uint32_t TSer485BusMaster::IdleCyclesPassed(Clock::time_point now) const {
  if (!idle_ || now <= idle_from_) return 0;
  // The first empty cycle follows the first pause.
  const auto pauses = static_cast<std::uint64_t>((now - idle_from_) / kCyclePause);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(pauses, idle_cycles_));
}

std::uint32_t TSer485BusMaster::SettleIdleCycles(Clock::time_point now) {
  const std::uint32_t passed = IdleCyclesPassed(now);
  PollCountdown -= std::min(passed, PollCountdown);
  idle_ = false;
  return passed;
}

bool TSer485BusMaster::HasWork() const {
  return !Queue.empty() || std::any_of(PollList.begin(), PollList.end(), [](const TBusCommand* c) { return c->PollEnabled; });
}

TSer485BusMaster::ArrivalEnd TSer485BusMaster::AwaitArrivedInput(SerialLine& line) {
  const std::uint64_t arrived = line.InputArrived();
  std::unique_lock lock(lock_);
  awaiting_reply_ = true;
  const auto end = [this](ArrivalEnd how) {
    awaiting_reply_ = false;
    return how;
  };
  while (true) {
    if (!Active || stop_) return end(ArrivalEnd::SwitchedOff);
    if (RxBuffer.find('\r') != std::string::npos && reply_end_ <= arrived) return end(ArrivalEnd::Replied);
    if (line.InputPassedOn() >= arrived || line.LineLost()) return end(ArrivalEnd::NoReply);
    changed_.wait_for(lock, kArrivalLook);
  }
}

bool TSer485BusMaster::SleepWhileActive(Clock::time_point until) {
  std::unique_lock lock(lock_);
  return !changed_.wait_until(lock, until, [this] { return !Active || stop_; });
}

void TSer485BusMaster::HandOver(const std::function<void()>& job) {
  std::shared_ptr<std::atomic<bool>> released = released_;
  RunOnMainThread([this, &job, released] {
    thread_held_ = true;
    ++handover_depth_;
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    if (released->load()) {
      if (error) std::rethrow_exception(error);
      return;
    }
    --handover_depth_;
    while (handover_depth_ == 0 && !deferred_.empty()) {
      std::vector<std::function<void()>> jobs = std::exchange(deferred_, {});
      for (std::function<void()>& deferred : jobs) {
        try {
          deferred();
        } catch (const std::exception& e) {
          ShowError(e.what(), mkError);
        }
        if (released->load()) {
          if (error) std::rethrow_exception(error);
          return;
        }
      }
    }
    thread_held_ = false;
    if (error) std::rethrow_exception(error);
  });
}

void TSer485BusMaster::ReportFromBusThread(const std::string& text) {
  HandOver([&text] { ShowError(text, mkError); });
}

void TSer485BusMaster::RemoveQueued(std::uint64_t id) {
  if (id == 0) return;
  std::erase_if(Queue, [id](const QueuedRequest& q) { return q.id == id; });
}

TSer485BusMaster::CycleEnd TSer485BusMaster::BusCycle(const std::shared_ptr<std::atomic<bool>>& released) {
  std::uint64_t id = 0;  // queue entry served, 0 for a poll request
  std::string request;
  std::string text;   // as written to the wire
  std::string shown;  // as a report shows it
  TBusCallback callback;
  SerialLine* line = nullptr;
  {
    std::lock_guard lock(lock_);
    if (!Active) return CycleEnd::Done;
    TBusCommand* current = nullptr;
    if (!Queue.empty()) {
      current = Queue.front().command.get();
      id = Queue.front().id;
    }
    if (PollCountdown > 0) --PollCountdown;
    if (PollCountdown == 0) {
      if (!PollList.empty()) {
        TBusCommand* first = PollList.front();
        std::rotate(PollList.begin(), PollList.begin() + 1, PollList.end());
        if (first->PollEnabled) {
          current = first;
          id = 0;
        }
      }
      PollCountdown = PollPriority;
    }
    if (current == nullptr) return CycleEnd::Done;
    // Hung up: the main thread is about to switch the interface off; nothing reaches a card.
    if (line_->LineLost()) return CycleEnd::Done;
    if (current->Text.empty()) {
      RemoveQueued(id);
      return CycleEnd::Done;
    }
    request = current->Text;
    callback = current->Callback;
    text = request;
    shown = request;
    if (--PrefixCountdown < 1) {
      text = kPrefix + text;
      shown = kPrefixShown + shown;
      PrefixCountdown = 30;
    }
    Current = current;
    current_id_ = id;
    in_transaction_ = true;
    line = line_;
  }
  // Ends the transaction; the served queue entry leaves the queue when `remove` is set.
  const auto finish = [this, id](bool remove) {
    std::lock_guard lock(lock_);
    if (remove) RemoveQueued(id);
    Current = nullptr;
    current_id_ = 0;
    in_transaction_ = false;
  };

  try {
    line->SetDTR(0);  // the converter sends
    if (!SleepWhileActive(Clock::now() + std::chrono::milliseconds(PreSendDelay.load()) + kPastTheMark)) {
      finish(false);
      return CycleEnd::Done;
    }
    const auto wire_time = WireTime(text.size(), line->LineBaud());
    {
      // Whatever arrived before this request cannot be its reply.
      std::lock_guard lock(lock_);
      RxBuffer.clear();
      reply_end_ = 0;
      line->DiscardInput();
    }
    // The converter turns round only after the last bit has left: the kernel's drain, and at
    // least the frame's time on the wire, since a driver may report its output empty while the
    // UART still shifts the last character out. That time counts from the moment the port has
    // taken the frame: no bit leaves before, and the port may take it late (the device busy
    // with a read on the main thread).
    const std::string frame = text + "\r";
    line->SendString(frame);
    const auto handed_over = Clock::now();
    line->DrainOutput();
    if (!SleepWhileActive(handed_over + wire_time)) {
      finish(false);
      return CycleEnd::Done;
    }
    line->SetDTR(1);  // the converter receives
    const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout.load()) + kPastTheMark;
    bool replied = false;
    std::string reply;
    {
      std::unique_lock lock(lock_);
      awaiting_reply_ = true;
      changed_.wait_until(lock, deadline,
                          [this] { return !Active || stop_ || RxBuffer.find('\r') != std::string::npos; });
      awaiting_reply_ = false;
      if (!Active || stop_) {
        lock.unlock();
        finish(false);
        return CycleEnd::Done;
      }
      replied = RxBuffer.find('\r') != std::string::npos;
    }
    if (!replied) {
      const ArrivalEnd end = AwaitArrivedInput(*line);
      if (end == ArrivalEnd::SwitchedOff) {
        finish(false);
        return CycleEnd::Done;
      }
      replied = end == ArrivalEnd::Replied;
    }
    if (!replied && line->LineLost()) {
      // Not the card's silence: the connection-lost report stands for it, and the interface
      // is being switched off. The request stays where it is, as at any switch-off.
      finish(false);
      return CycleEnd::Done;
    }
    if (!replied) {
      ReportFromBusThread("TimeOut, Modul antwortet nicht! \"" + shown + "\" ");
      if (released->load()) return CycleEnd::Released;
    }
    if (callback) {
      reply = GetRxBuffer();
      HandOver([&] { callback(request, reply); });
      if (released->load()) return CycleEnd::Released;
    }
    finish(true);
  } catch (const std::exception& e) {
    if (released->load()) return CycleEnd::Released;
    const std::string message = e.what();
    try {
      ReportFromBusThread(message);
    } catch (...) {
      // The report itself failed on the main thread (its hook threw): no channel is left.
    }
    if (released->load()) return CycleEnd::Released;
    // Reported once; a queued request is dropped, a poll request waits for its next turn.
    finish(true);
  } catch (...) {
    if (released->load()) return CycleEnd::Released;
    try {
      ReportFromBusThread("Unbekannter Fehler");
    } catch (...) {
      // As above: the report itself failed.
    }
    if (released->load()) return CycleEnd::Released;
    finish(true);
  }
  return CycleEnd::Done;
}

}  // namespace travon
