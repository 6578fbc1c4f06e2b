/*
 * Provides a process-wide clock that tests can swap with InstallClock; GetClock returns the
 * installed clock, or else a FastClock at speed 1 backed by steady_clock. FastClock multiplies
 * real elapsed time by its speed and runs scheduled actions on its own timer thread. VirtualClock
 * time moves only inside SleepMs, which runs due actions on the sleeping thread in due order. Both
 * keep actions in ScheduledActions ordered by due time, then id. Sleeps honour a per-thread
 * StopFlag that ScopedStopFlag installs for its scope.
 */
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lf {
namespace {

// Each thread sees only the flag its own ScopedStopFlag installed.
thread_local StopFlag* t_stopFlag = nullptr;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Speed is clamped to at least 1. Fixing the origin here makes NowMs start equal to steady time
// and run speed times faster from then on.
FastClock::FastClock(std::int64_t speed)
    : speed_(std::max<std::int64_t>(speed, 1)), originMs_(SteadyMs()) {}

FastClock::~FastClock() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (timer_.joinable()) {
    timer_.join();
  }
}

std::int64_t FastClock::NowMs() {
  // Example: speed 60 and 1000 real ms since the origin give origin + 60000.
  return originMs_ + (SteadyMs() - originMs_) * speed_;
}

std::int64_t FastClock::RealMs(std::int64_t ms) const {
  // Rounds up so a sleep never ends early in clock time: 100 ms at speed 60 becomes 2 real ms, and
  // zero or less becomes 0.
  return ms <= 0 ? 0 : (ms + speed_ - 1) / speed_;
}

bool FastClock::SleepMs(std::int64_t ms, StopFlag* stop) {
  const std::int64_t real = RealMs(ms);
  if (stop != nullptr) {
    // With a stop flag the sleep is a wait on it, and it returns false when the stop came first.
    return !stop->WaitForStop(real);
  }
  if (real > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(real));
  }
  return true;
}

ScheduledId FastClock::ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  if (!timer_.joinable()) {
    // The timer thread starts on the first schedule, under the lock, so only one is ever started.
    timer_ = std::thread([this] { RunTimer(); });
  }
  // The due time is in clock time, and a negative delay counts as zero.
  ScheduledId id = actions_.Add(NowMs() + std::max<std::int64_t>(delayMs, 0), std::move(action));
  // Wakes the timer so a new action due sooner than the one it waits for is not missed.
  wake_.notify_all();
  return id;
}

bool FastClock::Cancel(ScheduledId id) {
  std::lock_guard lock(mutex_);
  return actions_.Remove(id);
}

void FastClock::RunTimer() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    std::int64_t due = 0;
    std::function<void()> action;
    if (!actions_.NextDue(&due)) {
      wake_.wait(lock);
      continue;
    }
    if (!actions_.TakeDue(NowMs(), &due, &action)) {
      // Waits at least 1 real ms so a due time that is almost reached cannot spin. After any wake,
      // including a spurious one, the loop checks again.
      wake_.wait_for(lock,
                     std::chrono::milliseconds(std::max<std::int64_t>(RealMs(due - NowMs()), 1)));
      continue;
    }
    // The action runs unlocked, so it may schedule or cancel without deadlocking on mutex_.
    lock.unlock();
    action();
    lock.lock();
  }
}

namespace {

// The monotonic system clock. Scheduled actions run on one timer thread, started on first
// use and joined when the program ends.
FastClock& GetSystemClock() {
  static FastClock clock(1);
  return clock;
}

std::atomic<Clock*> g_installed{nullptr};

}  // namespace

void StopFlag::RequestStop() {
  {
    std::lock_guard lock(mutex_);
    // Storing under the mutex means a waiter between its predicate check and its wait cannot miss
    // the notify.
    requested_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

bool StopFlag::WaitForStop(std::int64_t ms) {
  std::unique_lock lock(mutex_);
  // True when a stop was requested within `ms`, false on timeout; a negative `ms` only checks.
  return wake_.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(ms, 0)),
                        [this] { return IsStopRequested(); });
}

ScopedStopFlag::ScopedStopFlag(std::shared_ptr<StopFlag> flag)
    : flag_(std::move(flag)), previous_(t_stopFlag) {
  t_stopFlag = flag_.get();
}

ScopedStopFlag::~ScopedStopFlag() {
  t_stopFlag = previous_;
}

bool StopRequested() {
  // With no flag installed a stop is never requested.
  return t_stopFlag != nullptr && t_stopFlag->IsStopRequested();
}

Clock& GetClock() {
  Clock* clock = g_installed.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : GetSystemClock();
}

void InstallClock(Clock* clock) {
  // The clock is not owned here and must outlive its use; passing nullptr brings back the system
  // clock.
  g_installed.store(clock, std::memory_order_release);
}

std::int64_t NowMs() {
  return GetClock().NowMs();
}

bool SleepMs(std::int64_t ms) {
  // A pending stop fails the sleep before any waiting.
  if (StopRequested()) {
    return false;
  }
  return GetClock().SleepMs(ms, t_stopFlag);
}

ScheduledId ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) {
  return GetClock().ScheduleAfterMs(delayMs, std::move(action));
}

bool CancelScheduled(ScheduledId id) {
  return GetClock().Cancel(id);
}

ScheduledId ScheduledActions::Add(std::int64_t dueMs, std::function<void()> action) {
  ScheduledId id = nextId_++;
  // Keys are (due, id), and ids only increase, so actions due at the same time run in the order
  // they were added.
  pending_.emplace(std::make_pair(dueMs, id), std::move(action));
  return id;
}

bool ScheduledActions::Remove(ScheduledId id) {
  // The map is ordered by due time, so finding an id needs a linear search.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->first.second == id) {
      pending_.erase(it);
      return true;
    }
  }
  return false;
}

bool ScheduledActions::NextDue(std::int64_t* dueMs) const {
  if (pending_.empty()) {
    return false;
  }
  *dueMs = pending_.begin()->first.first;
  return true;
}

bool ScheduledActions::TakeDue(std::int64_t limitMs, std::int64_t* dueMs,
                               std::function<void()>* action) {
  // False when nothing is pending or the earliest action is due after limitMs.
  if (!NextDue(dueMs) || *dueMs > limitMs) {
    return false;
  }
  *action = std::move(pending_.begin()->second);
  pending_.erase(pending_.begin());
  return true;
}

std::int64_t VirtualClock::NowMs() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool VirtualClock::PopDue(std::int64_t target, std::function<void()>* action) {
  std::lock_guard lock(mutex_);
  std::int64_t due = 0;
  if (!actions_.TakeDue(target, &due, action)) {
    return false;
  }
  // Taking the max keeps an overdue action from moving time backwards.
  now_ = std::max(now_, due);
  return true;
}

bool VirtualClock::SleepMs(std::int64_t ms, StopFlag* stop) {
  if (stop != nullptr && stop->IsStopRequested()) {
    return false;
  }
  // Serialises sleepers so only one thread at a time advances time and runs actions.
  std::lock_guard run(runMutex_);
  std::int64_t target;
  {
    std::lock_guard lock(mutex_);
    // The target is fixed at the start. Actions scheduled during this sleep still run in it if due
    // by the target: at now 0, a 100 ms sleep whose action at 30 schedules another after 50 also
    // runs that one, at 80.
    target = now_ + std::max<std::int64_t>(ms, 0);
  }
  std::function<void()> action;
  while (PopDue(target, &action)) {
    action();
    // A stop seen after an action leaves time at that action's due time, not at the target.
    if (stop != nullptr && stop->IsStopRequested()) {
      return false;
    }
  }
  std::lock_guard lock(mutex_);
  // Once nothing more is due by the target, time jumps to it.
  now_ = std::max(now_, target);
  return true;
}

ScheduledId VirtualClock::ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  // Nothing wakes on its own here: actions run only when some thread sleeps on this clock.
  return actions_.Add(now_ + std::max<std::int64_t>(delayMs, 0), std::move(action));
}

bool VirtualClock::Cancel(ScheduledId id) {
  std::lock_guard lock(mutex_);
  return actions_.Remove(id);
}

std::size_t VirtualClock::PendingCount() {
  std::lock_guard lock(mutex_);
  return actions_.size();
}

ScopedVirtualClock::ScopedVirtualClock(std::int64_t startMs) : clock_(startMs) {
  // Installs this clock for its lifetime. The destructor installs nullptr, not whatever clock was
  // installed before.
  InstallClock(&clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() {
  InstallClock(nullptr);
}

}  // namespace lf
