#pragma once
// Bus master of one RS485 interface: a thread that performs one transaction at a time (request
// out, reply back) from a queue of one-time requests and a list of poll requests, and hands
// every reply to the request's callback on the main thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_command.h"
#include "bus/com_port.h"
#include "bus/reply_frame.h"

namespace travon {

// Time a request of `length` characters and its carriage return needs on the line: ten bits
// per character at the baud rate (9600 when 0), rounded up to the microsecond.
std::chrono::microseconds WireTime(std::size_t length, std::uint32_t baud);
// The same in whole milliseconds, rounded up.
std::uint32_t TransmitWaitMs(std::size_t length, std::uint32_t baud);

// The interface's lock over its lists. Once it is released, the bus thread looks at the lists
// again, so a poll request switched on wakes a resting interface.
class ListsLock {
 public:
  ListsLock() = default;
  ListsLock(std::mutex& mutex, std::condition_variable& changed) : lock_(mutex), changed_(&changed) {}
  ListsLock(ListsLock&&) = default;
  ListsLock& operator=(ListsLock&&) = delete;
  ~ListsLock() {
    if (!lock_.owns_lock()) return;
    lock_.unlock();
    changed_->notify_all();
  }

 private:
  std::unique_lock<std::mutex> lock_;
  std::condition_variable* changed_ = nullptr;
};

class TSer485BusMaster {
 public:
  TSer485BusMaster();
  // Stops the thread and waits for its end (serving its hand-overs) before the port is freed.
  ~TSer485BusMaster();
  TSer485BusMaster(const TSer485BusMaster&) = delete;
  TSer485BusMaster& operator=(const TSer485BusMaster&) = delete;

  // Main thread.
  void SetActive(bool value);
  bool GetActive() const;
  void SetEnabled(bool value);
  bool GetEnabled() const { return Enabled; }
  void SetCom(const std::string& port) { Port.Port = port; }
  std::string GetCom() const { return Port.Port; }
  void SetBaud(std::uint32_t baud) { Port.Baud = baud; }
  std::uint32_t GetBaud() const { return Port.Baud; }
  void SetPollPriority(int value);
  std::uint32_t GetPollPriority() const;

  // Queues a one-time request; false (nothing queued) while the interface is off.
  bool Enqueue(const std::string& text, TBusCallback callback = {});
  // Index in Modules of the first card with this address, -1 when there is none.
  int FindModule(int address) const;
  // Appends the card to Modules and its poll requests to the poll list; -1 when refused
  // (no list, or the address is taken). The list, not the bus master, owns the card.
  int RegisterModule(TBaseModul* card);
  // Takes the card's poll requests off the bus and releases the card through Modules.
  void RemoveModule(TBaseModul* card);
  // The port's receive callback.
  void PortReceive(const std::string& text);

  // Any thread: splits a reply into its fields; returns the validity mask (rf* bits).
  static int ParseReplyFrame(const std::string& reply, TReplyRecord& record);

  // Inside a callback or report that the bus thread waits for.
  bool InHandOver() const { return handover_depth_ > 0; }
  // Runs the job once the current hand-over has returned (at once outside a hand-over).
  void AfterHandOver(std::function<void()> job);

  // The interface's lock, for changing the Text or PollEnabled of a registered poll request.
  ListsLock LockLists() const { return ListsLock(lock_, changed_); }

  // Snapshots taken under the lock.
  std::string GetRxBuffer() const;
  std::vector<std::string> QueuedTexts() const;
  std::vector<TBusCommand*> GetPollList() const;
  std::uint32_t GetPollCountdown() const;
  int GetPrefixCountdown() const;

  // Puts a line between the bus master and Port (a recording double in tests); null restores Port.
  void SetSerialLine(SerialLine* line);

  bool Enabled = false;
  std::int32_t IFCNr = 0;
  TComPort Port;
  std::atomic<std::uint32_t> PreSendDelay{1};
  std::atomic<std::uint32_t> Timeout{200};
  std::function<void(const std::string& text)> OnReceive;
  BusCardList* Modules = nullptr;
  std::string Caption = "Virtuelles Serial/RS485 BusInterface ";

 private:
  struct QueuedRequest {
    std::uint64_t id;
    std::unique_ptr<TBusCommand> command;
  };
  enum class CycleEnd { Done, Released };
  enum class ArrivalEnd { Replied, NoReply, SwitchedOff };

  void Execute(std::shared_ptr<std::atomic<bool>> released);
  CycleEnd BusCycle(const std::shared_ptr<std::atomic<bool>>& released);
  // Bus thread, under lock_: the pause after a cycle, and the empty cycles that follow it.
  void PauseAfterCycle(std::unique_lock<std::mutex>& lock);
  // Under lock_: ends an idle span; the empty cycles it has passed by `now` count the poll turn
  // down, as each would have. Returns how many that were.
  std::uint32_t SettleIdleCycles(std::chrono::steady_clock::time_point now);
  // Under lock_: how many empty cycles of the idle span have passed by `now`.
  std::uint32_t IdleCyclesPassed(std::chrono::steady_clock::time_point now) const;
  // Bus thread: sleeps until the deadline; false when the interface was switched off meanwhile.
  bool SleepWhileActive(std::chrono::steady_clock::time_point until);
  // Bus thread, at the time-out with no reply passed on: input that had reached the port by then
  // may still wait for the main thread (a dialog open, a long handler). Waits until it has been
  // passed on; Replied when the reply's carriage return was among it.
  ArrivalEnd AwaitArrivedInput(SerialLine& line);
  // Bus thread: runs the job on the main thread and waits for it.
  void HandOver(const std::function<void()>& job);
  void RemoveQueued(std::uint64_t id);
  void ReportFromBusThread(const std::string& text);
  // Under lock_: a queued request, or a poll request that takes its turns.
  bool HasWork() const;

  // Guarded by lock_.
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::deque<QueuedRequest> Queue;
  std::vector<TBusCommand*> PollList;
  std::string RxBuffer;
  std::uint64_t reply_end_ = 0;  // port stream position just past the first carriage return in RxBuffer
  bool Active = false;
  TBusCommand* Current = nullptr;
  std::uint64_t current_id_ = 0;  // queue entry of the transaction in progress, 0 for a poll
  bool in_transaction_ = false;
  bool awaiting_reply_ = false;  // the bus thread waits for a reply: received text wakes it
  // An idle span: from idle_from_ on, the next idle_cycles_ cycles would find nothing to send and
  // only count the poll turn down; the bus thread passes them in one wait.
  bool idle_ = false;
  std::chrono::steady_clock::time_point idle_from_;
  std::uint32_t idle_cycles_ = 0;
  bool stop_ = false;
  std::uint32_t PollCountdown = 0;
  std::uint32_t PollPriority = 10;
  std::int32_t PrefixCountdown = 30;
  std::uint64_t next_id_ = 1;
  SerialLine* line_ = nullptr;

  // Main thread only.
  int handover_depth_ = 0;    // a hand-over's job is running
  bool thread_held_ = false;  // the bus thread waits for a hand-over
  std::vector<std::function<void()>> deferred_;

  std::thread thread_;
  std::atomic<bool> thread_ended_{false};
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace travon
