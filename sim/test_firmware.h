// The firmware an emulated monitor understands: sub-image 1 starts with a 16-byte header
// that carries the three version words (layout in sim/README.md). A monitor whose
// sub-image 1 holds a valid header reports those words; a word of 0 keeps the monitor's
// factory word, the same way a target version field "00000" means "unchanged".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/monitor_config.h"

namespace lf::sim {

inline constexpr std::string_view kTestFirmwareMagic = "LFTESTFW";
inline constexpr std::size_t kTestFirmwareHeaderLength = 16;

// A sub-image of the given length (at least the header) whose body is a fixed byte pattern.
std::vector<std::uint8_t> BuildTestFirmware(const VersionWords& version, std::size_t length);

// The version words of a valid header at the start of image; none when the magic or the
// header's check sum is wrong or the image is too short.
std::optional<VersionWords> ParseTestFirmwareHeader(std::span<const std::uint8_t> image);

// A version text of three five-digit groups ("100200000010030") as version words; false
// for any other text or a group above 65535.
bool ParseVersionText(std::string_view text, VersionWords* version);

// (0 minus the sum of all bytes) modulo 65536.
std::uint16_t NegativeByteSum(std::span<const std::uint8_t> bytes);

}  // namespace lf::sim
