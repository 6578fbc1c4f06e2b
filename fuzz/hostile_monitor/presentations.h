// The ways a hostile monitor may show itself on the bus: a real report descriptor and the
// attributes that go with it, taken from the emulated monitor's variants (normal and
// loader interfaces, the older kind, one without report IDs, another vendor's device).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hid/hid_transport.h"
#include "sim/monitor_config.h"

namespace lf::fuzz {

struct PresentationEntry {
  hid::HidAttributes attributes;
  std::vector<std::uint8_t> descriptor;
};

// The table, built once. Index 0 is the normal interface of SeedMonitor(), index 1 its
// loader interface (product 6 with the marker).
const std::vector<PresentationEntry>& Presentations();

inline constexpr std::uint8_t kSeedNormal = 0;
inline constexpr std::uint8_t kSeedLoader = 1;
// An appearance byte that names no entry: the monitor stays away.
inline constexpr std::uint8_t kNoPresentation = 0x7F;

// The emulated monitor the seeds are recorded from: small blocks, quick transfers.
sim::MonitorConfig SeedMonitor();

}  // namespace lf::fuzz
