// The time estimate the warning dialog shows before an update: minutes from the sub-image
// durations an update file (or, when continuing, the backup record) carries.
#pragma once

#include <cstdint>
#include <span>

namespace lf {

// The durations in seconds are added as a 16-bit number (wrapping), then rounded up to
// whole minutes plus one minute; the result is kept in 16 bits.
std::uint16_t MinutesForDurations(std::span<const std::uint16_t> durations);

}  // namespace lf
