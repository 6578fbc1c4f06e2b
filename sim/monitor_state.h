// What an emulated monitor keeps when it is switched off and what a demo keeps between
// runs of the program: its factory version words, its stored settings, the mode it runs
// in (its loader stays running until it restarts, whatever happens to the host), and the
// flash of sub-image 1 and of both loader targets. Encoded as a small binary file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/control_table.h"
#include "sim/monitor_config.h"
#include "sim/monitor_firmware.h"

namespace lf::sim {

struct MonitorState {
  VersionWords factoryVersion;
  MonitorSettings settings;
  MonitorMode mode = MonitorMode::kNormal;
  // Each flash as far as it holds anything: the erased bytes (0xFF) at its end are left out.
  std::vector<std::uint8_t> blockFlash;
  std::array<std::vector<std::uint8_t>, 2> loaderFlash;
  friend bool operator==(const MonitorState&, const MonitorState&) = default;
};

std::vector<std::uint8_t> EncodeMonitorState(const MonitorState& state);

// False with a reason in `error` when the bytes are not a state this code wrote (another
// kind of file, cut short, trailing bytes, an unknown mode).
bool DecodeMonitorState(std::span<const std::uint8_t> bytes, MonitorState* state,
                        std::string* error);

// The flash bytes without their erased tail.
std::vector<std::uint8_t> WithoutErasedTail(std::span<const std::uint8_t> flash);

}  // namespace lf::sim
