#pragma once
// Hand work to the main thread and wait until it has run; process messages until a deadline.
// The main thread runs posted jobs from its event loop (through the wake-up notifier) and inside
// every wait of its own, so a worker blocked on the main thread never deadlocks a main thread
// that waits for that worker.

#include <chrono>
#include <functional>
#include <thread>

namespace travon {

// Declares the main thread: the programs' main() and the test programs' main() call it first
// thing on the thread that runs the event loop. Only this call makes a thread the main thread;
// a thread that merely asks never becomes it. Declaring the empty id takes the declaration back.
void SetMainThread(std::thread::id id = std::this_thread::get_id());
// True only on the declared main thread.
bool IsMainThread();

// Runs the job on the main thread and returns when it has run. On the main thread it runs at once.
// An exception thrown by the job is rethrown to the caller. While no main thread is declared
// there is none to hand the job to, and it runs at once on the caller (waiting would hang).
void RunOnMainThread(const std::function<void()>& job);

// Main thread: runs every job posted so far. Returns how many ran.
int RunPendingMainThreadJobs();

// Called from any thread whenever a job is posted, so an event loop can wake and run the jobs.
void SetMainThreadWakeUp(std::function<void()> wake_up);

// Main thread: waits until done() is true, running posted jobs meanwhile (joining a worker,
// waiting for a reply). Returns false when the deadline passed first.
bool WaitRunningJobs(const std::function<bool()>& done,
                     std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// The pump that processes window messages for at most the given time; installed by programs
// (Qt events and jobs). Without one, only the jobs run.
void SetMessagePump(std::function<void(std::chrono::milliseconds max_time)> pump);

// Processes window messages and posted jobs until the deadline.
void ProcessMessagesUntil(std::chrono::steady_clock::time_point deadline);
inline void ProcessMessagesFor(std::chrono::milliseconds duration) {
  ProcessMessagesUntil(std::chrono::steady_clock::now() + duration);
}

// The system's millisecond tick count (steady clock).
unsigned long long TickCountMs();

}  // namespace travon
