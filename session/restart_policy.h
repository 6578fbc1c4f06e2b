// How a failed update attempt is started again without asking, the same in the window and
// the console tool: up to three silent restarts, each after the monitor has been found
// again (its device object may have gone with a switch into or out of its loader). The
// front ends differ only in how patiently they look for the monitor before a restart.
#pragma once

#include <cstdint>
#include <functional>

#include "base/result_codes.h"

namespace lf {

struct RestartPolicy {
  int restarts = 3;             // silent restarts after the first attempt
  int findTries = 1;            // looks for the monitor before each restart
  std::int64_t findWaitMs = 0;  // between two looks
};

// The window looks once: its one-second poll has given the monitor time already.
inline constexpr RestartPolicy kWindowRestartPolicy{3, 1, 0};
// The console tool looks five times a second apart, since it restarts at once.
inline constexpr RestartPolicy kConsoleRestartPolicy{3, 5, 1000};

// Calls `find` up to policy.findTries times, waiting policy.findWaitMs on the one clock
// between calls, until it succeeds; returns its last result.
ResultCode FindMonitorForRestart(const RestartPolicy& policy,
                                 const std::function<ResultCode()>& find);

}  // namespace lf
