// The time left of a running update: the estimate the file's durations give, corrected by
// the rate measured so far. At the start the estimate counts alone; the further the update
// has come, the more the measured rate counts, so that an update running faster or slower
// than estimated (a slow USB hub, the emulated monitor's sped-up clock) shows its own pace.
#pragma once

#include <chrono>

namespace lf {

// `done` is the share of the work done (0 to 1), `elapsed` the time since the update began.
std::chrono::seconds TimeLeft(std::chrono::seconds estimate, double done,
                              std::chrono::seconds elapsed);

}  // namespace lf
