#include "core/main_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace travon {
namespace {

struct Job {
  std::function<void()> work;
  bool done = false;
  std::exception_ptr error;
};

// The process-wide executor.
struct Executor {
  std::mutex mutex;
  std::condition_variable posted;    // a job was posted (wakes the main thread's waits)
  std::condition_variable finished;  // a job has run (wakes the workers)
  std::deque<std::shared_ptr<Job>> queue;
  std::function<void()> wake_up;
  std::function<void(std::chrono::milliseconds)> pump;
};

// Never destroyed: when the process ends through exit(), workers (a bus thread, a port's event
// thread) may still wait in it for a job the main thread will not run any more. Destroying it
// under them would leave exit() waiting for them for ever; kept, they end with the process.
template <typename T>
union Undestroyed {
  T value;
  Undestroyed() : value() {}
  ~Undestroyed() {}
};

Executor& TheExecutor() {
  static Undestroyed<Executor> executor;
  return executor.value;
}

std::atomic<std::thread::id> main_thread_id{};

// How long a wait sleeps at most before asking its condition again.
constexpr auto kPollSlice = std::chrono::milliseconds(2);

// Main thread: sleeps until a job is posted or the time is up.
void SleepUntilPosted(std::chrono::steady_clock::time_point until) {
  Executor& ex = TheExecutor();
  std::unique_lock lock(ex.mutex);
  ex.posted.wait_until(lock, until, [&] { return !ex.queue.empty(); });
}

}  // namespace

void SetMainThread(std::thread::id id) { main_thread_id.store(id); }

bool IsMainThread() {
  const std::thread::id main = main_thread_id.load();
  return main != std::thread::id() && main == std::this_thread::get_id();
}

void RunOnMainThread(const std::function<void()>& job) {
  if (IsMainThread() || main_thread_id.load() == std::thread::id()) {
    job();
    return;
  }
  Executor& ex = TheExecutor();
  auto entry = std::make_shared<Job>();
  entry->work = job;
  std::unique_lock lock(ex.mutex);
  ex.queue.push_back(entry);
  ex.posted.notify_all();
  // Called under the lock so an uninstalled notifier is never called afterwards; it only posts.
  if (ex.wake_up) ex.wake_up();
  ex.finished.wait(lock, [&] { return entry->done; });
  // Taken out of the job under the lock: the main thread may drop the job after this worker has
  // handled the exception, and the exception's own count of references is invisible to the
  // thread checker; so this worker alone holds it from here on and frees it.
  std::exception_ptr error = std::exchange(entry->error, nullptr);
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

int RunPendingMainThreadJobs() {
  if (!IsMainThread()) return 0;
  Executor& ex = TheExecutor();
  int ran = 0;
  std::unique_lock lock(ex.mutex);
  // Only the jobs posted so far; each is taken off the queue before it runs, so a nested call
  // (a wait inside a job) runs the later ones and no job runs twice.
  std::size_t budget = ex.queue.size();
  while (budget-- > 0 && !ex.queue.empty()) {
    std::shared_ptr<Job> entry = std::move(ex.queue.front());
    ex.queue.pop_front();
    lock.unlock();
    try {
      entry->work();
    } catch (...) {
      entry->error = std::current_exception();
    }
    ++ran;
    lock.lock();
    entry->done = true;
    // Woken after the lock is free: a worker woken under it would only wait again for the lock.
    lock.unlock();
    ex.finished.notify_all();
    lock.lock();
  }
  return ran;
}

void SetMainThreadWakeUp(std::function<void()> wake_up) {
  Executor& ex = TheExecutor();
  std::function<void()> old;
  {
    std::lock_guard lock(ex.mutex);
    old = std::exchange(ex.wake_up, std::move(wake_up));
    // Jobs already waiting are announced to the new notifier.
    if (ex.wake_up && !ex.queue.empty()) ex.wake_up();
  }
}

bool WaitRunningJobs(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  using clock = std::chrono::steady_clock;
  const bool main = IsMainThread();
  while (true) {
    if (main) RunPendingMainThreadJobs();
    if (done()) return true;
    const auto now = clock::now();
    if (now >= deadline) return false;
    const auto until = deadline - now > kPollSlice ? now + kPollSlice : deadline;
    if (main) {
      SleepUntilPosted(until);
    } else {
      std::this_thread::sleep_until(until);
    }
  }
}

void SetMessagePump(std::function<void(std::chrono::milliseconds max_time)> pump) {
  Executor& ex = TheExecutor();
  std::function<void(std::chrono::milliseconds)> old;
  std::lock_guard lock(ex.mutex);
  old = std::exchange(ex.pump, std::move(pump));
}

void ProcessMessagesUntil(std::chrono::steady_clock::time_point deadline) {
  using clock = std::chrono::steady_clock;
  if (!IsMainThread()) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  Executor& ex = TheExecutor();
  // Always one pass, so a deadline already past still processes what is pending.
  do {
    std::function<void(std::chrono::milliseconds)> pump;
    {
      std::lock_guard lock(ex.mutex);
      pump = ex.pump;
    }
    const auto now = clock::now();
    const auto left = now < deadline ? std::chrono::ceil<std::chrono::milliseconds>(deadline - now)
                                     : std::chrono::milliseconds(0);
    if (pump) {
      pump(left);
    } else {
      RunPendingMainThreadJobs();
      if (left.count() > 0) SleepUntilPosted(deadline);
    }
  } while (clock::now() < deadline);
  RunPendingMainThreadJobs();
}

unsigned long long TickCountMs() {
  return static_cast<unsigned long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace travon
