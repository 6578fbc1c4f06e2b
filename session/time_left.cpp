/*
 * Scales the estimate to the work left, then blends in the elapsed time projected over the rest,
 * weighted by the share done.
 */
#include "session/time_left.h"

#include <algorithm>
#include <cmath>

namespace lf {

std::chrono::seconds TimeLeft(std::chrono::seconds estimate, double done,
                              std::chrono::seconds elapsed) {
  const double share = std::isfinite(done) ? std::clamp(done, 0.0, 1.0) : 0.0;
  const double estimated =
      static_cast<double>(std::max(estimate.count(), std::int64_t{0})) * (1.0 - share);
  if (share <= 0.0 || elapsed.count() <= 0) {
    return std::chrono::seconds(std::llround(estimated));
  }
  const double measured = static_cast<double>(elapsed.count()) * (1.0 - share) / share;
  // Example: estimate 100 s, half done after 20 s: 0.5·50 + 0.5·20 = 35 s.
  return std::chrono::seconds(std::llround((1.0 - share) * estimated + share * measured));
}

}  // namespace lf
