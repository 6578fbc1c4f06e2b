/*
 * Sums the durations, rounds up to minutes and adds one: 100 s and 30 s make 130 s, 3 minutes, 4.
 */
#include "session/update_estimate.h"

namespace lf {

std::uint16_t MinutesForDurations(std::span<const std::uint16_t> durations) {
  std::uint16_t seconds = 0;
  for (std::uint16_t duration : durations) {
    seconds = static_cast<std::uint16_t>(seconds + duration);
  }
  return static_cast<std::uint16_t>((seconds + 59) / 60 + 1);
}

}  // namespace lf
