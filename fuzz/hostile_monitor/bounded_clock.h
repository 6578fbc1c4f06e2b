// Virtual time with a limit: a sleep that carries the clock past it aborts the process with
// a report, so that a wait that never ends shows as a finding instead of a slow input.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace lf::fuzz {

class BoundedClock : public Clock {
 public:
  explicit BoundedClock(std::int64_t limitMs) : limitMs_(limitMs) {}

  std::int64_t NowMs() override { return virtual_.NowMs(); }
  bool SleepMs(std::int64_t ms, StopFlag* stop) override;
  ScheduledId ScheduleAfterMs(std::int64_t delayMs, std::function<void()> action) override {
    return virtual_.ScheduleAfterMs(delayMs, std::move(action));
  }
  bool Cancel(ScheduledId id) override { return virtual_.Cancel(id); }

  // Moves the limit to limitMs from now (a new run of the program).
  void RestartLimit(std::int64_t limitMs) { limitMs_ = virtual_.NowMs() + limitMs; }

 private:
  VirtualClock virtual_;
  std::int64_t limitMs_;
};

}  // namespace lf::fuzz
