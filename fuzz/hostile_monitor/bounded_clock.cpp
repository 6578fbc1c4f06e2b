/*
 * Forwards each sleep to the virtual clock, then aborts with a report once the clock has passed
 * the limit.
 */
#include "fuzz/hostile_monitor/bounded_clock.h"

#include <cstdio>
#include <cstdlib>

namespace lf::fuzz {

bool BoundedClock::SleepMs(std::int64_t ms, StopFlag* stop) {
  const bool slept = virtual_.SleepMs(ms, stop);
  // Checked whether or not the sleep ran to its end.
  if (virtual_.NowMs() > limitMs_) {
    std::fprintf(stderr, "hostile monitor: the host waited past %lld ms of virtual time\n",
                 static_cast<long long>(limitMs_));
    std::abort();
  }
  return slept;
}

}  // namespace lf::fuzz
