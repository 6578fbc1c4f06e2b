// The one clock every wait of the program goes through. By default it is the system's
// monotonic clock; tests install a VirtualClock, on which a sleep advances time at once and
// runs the events scheduled up to the new time, so that minutes of protocol waits take
// milliseconds.
//
// A thread may carry a stop flag (ScopedStopFlag). SleepMs on that thread returns early as
// soon as the flag is raised, and StopRequested() tells the thread's code to wind down.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace lf {

// A cooperative stop request shared between the thread that works and the one that stops
// it. Raising it wakes a sleep of the working thread at once.
class StopFlag {
 public:
  void RequestStop();
  bool IsStopRequested() const { return requested_.load(std::memory_order_acquire); }

  // Waits up to ms real milliseconds or until the stop is requested; true when woken by
  // the stop.
  bool WaitForStop(std::int64_t ms);

 private:
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
};

// Binds a stop flag to the calling thread for the lifetime of this object (the previous
// binding comes back afterwards).
class ScopedStopFlag {
 public:
  explicit ScopedStopFlag(std::shared_ptr<StopFlag> flag);
  ~ScopedStopFlag();
  ScopedStopFlag(const ScopedStopFlag&) = delete;
  ScopedStopFlag& operator=(const ScopedStopFlag&) = delete;

 private:
  std::shared_ptr<StopFlag> flag_;
  StopFlag* previous_;
};

// True when the calling thread carries a stop flag that has been raised.
bool StopRequested();

using ScheduledId = std::uint64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() = 0;
  // Sleeps the calling thread; returns false when stop (may be null) cut it short.
  virtual bool SleepMs(std::int64_t ms, StopFlag* stop) = 0;
  // Runs action once, delayMs from now, on a thread of the clock's choosing (the timer
  // thread of the system clock; the sleeping thread of a virtual clock). An action must not
  // sleep on the clock itself.
  virtual ScheduledId ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) = 0;
  // Cancels an action that has not started yet; false when it already ran or is unknown.
  virtual bool Cancel(ScheduledId id) = 0;
};

// The installed clock, or the system clock when none is installed.
Clock& GetClock();
// Installs a clock in place of the system clock; null restores the system clock. The
// caller keeps it alive while it is installed.
void InstallClock(Clock* clock);

// Milliseconds on the monotonic clock; only differences mean anything.
std::int64_t NowMs();
// Sleeps on the installed clock; returns early (false) when the calling thread's stop flag
// is raised before or during the sleep.
bool SleepMs(std::int64_t ms);
ScheduledId ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action);
bool CancelScheduled(ScheduledId id);

// Actions waiting for their due time, earliest first; equal times keep the order in which
// they were added. Not synchronised: each clock guards its own.
class ScheduledActions {
 public:
  ScheduledId Add(std::int64_t dueMs, std::function<void()> action);
  bool Remove(ScheduledId id);
  // The earliest due time; false when nothing waits.
  bool NextDue(std::int64_t* dueMs) const;
  // Takes the earliest action when it is due at or before limitMs.
  bool TakeDue(std::int64_t limitMs, std::int64_t* dueMs, std::function<void()>* action);
  std::size_t size() const { return pending_.size(); }

 private:
  ScheduledId nextId_ = 1;
  // (due time, id) -> action; ids grow, so equal times keep their order.
  std::map<std::pair<std::int64_t, ScheduledId>, std::function<void()>> pending_;
};

// Real time running `speed` times faster: NowMs advances speed milliseconds per real one, a
// sleep of ms lasts ms / speed real milliseconds (rounded up), and scheduled actions run on
// a timer thread of the clock's own. Speed 1 is the system's monotonic clock. The emulated
// monitor's demo runs on it, so that the protocol's waits pass quickly but still in real
// time.
class FastClock : public Clock {
 public:
  explicit FastClock(std::int64_t speed);
  ~FastClock() override;
  FastClock(const FastClock&) = delete;
  FastClock& operator=(const FastClock&) = delete;

  std::int64_t NowMs() override;
  bool SleepMs(std::int64_t ms, StopFlag* stop) override;
  ScheduledId ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) override;
  bool Cancel(ScheduledId id) override;
  std::int64_t speed() const { return speed_; }

 private:
  // Real milliseconds for ms of this clock.
  std::int64_t RealMs(std::int64_t ms) const;
  void RunTimer();

  const std::int64_t speed_;
  const std::int64_t originMs_;  // real and clock time agree here
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  ScheduledActions actions_;
  std::thread timer_;
};

// Virtual time for tests. A sleep of any thread moves time forward at once and, on that
// thread, runs every scheduled action that falls due on the way, each at its own time in
// the order of due time and then of scheduling. Time never moves backward.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(std::int64_t startMs = 0) : now_(startMs) {}

  std::int64_t NowMs() override;
  bool SleepMs(std::int64_t ms, StopFlag* stop) override;
  ScheduledId ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) override;
  bool Cancel(ScheduledId id) override;

  // Moves time forward as a sleep would, without a stop flag.
  void AdvanceMs(std::int64_t ms) { SleepMs(ms, nullptr); }
  // The number of actions still waiting.
  std::size_t PendingCount();

 private:
  // Takes the earliest action due at or before target; false when there is none.
  bool PopDue(std::int64_t target, std::function<void()>* action);

  std::mutex mutex_;
  std::mutex runMutex_;  // one thread runs due actions at a time, in order
  std::int64_t now_;
  ScheduledActions actions_;
};

// Installs a VirtualClock for the lifetime of the object.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(std::int64_t startMs = 0);
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& clock() { return clock_; }

 private:
  VirtualClock clock_;
};

}  // namespace lf
