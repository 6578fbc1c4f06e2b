// A recording of a monitor whose descriptor is laid out unlike the emulated monitor's own:
// other report IDs in another order, narrower values, a longer identity, and a loader
// interface of its own. Built here rather than kept as a file so that a case can leave a
// control out.
#pragma once

#include <cstdint>
#include <vector>

#include "session/recording.h"

namespace lf::testing {

struct ForeignControl {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  std::uint8_t reportId = 0;
  std::uint8_t bits = 32;  // per field
  std::uint16_t count = 1;
};

std::vector<std::uint8_t> ForeignDescriptor(const std::vector<ForeignControl>& controls);
std::vector<ForeignControl> ForeignNormalControls();
std::vector<ForeignControl> ForeignLoaderControls();

// The recording: serial "FR000042", model "KT304A" (the sample update file's), version
// 10002.10001.10003, setting B8 0, setting 45 1, blocks of 512 bytes.
Recording ForeignRecording(const std::vector<ForeignControl>& normal = ForeignNormalControls(),
                           const std::vector<ForeignControl>& loader = ForeignLoaderControls());

}  // namespace lf::testing
