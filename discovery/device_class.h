// Device classes: a flag word that selects monitors by their USB product ID. A monitor in
// normal operation is product 2; in update mode (running its loader) it is product 6 with
// the update-mode marker, product 14, or product 2 with interface version 40000.
#pragma once

#include <cstdint>
#include <vector>

namespace lf {

inline constexpr std::uint32_t kClassNormal = 0x00000001;
inline constexpr std::uint32_t kClassProduct13 = 0x00000002;
inline constexpr std::uint32_t kClassProduct15 = 0x00000004;
inline constexpr std::uint32_t kClassUpdateMode = 0x20000000;
inline constexpr std::uint32_t kClassProduct5 = 0x40000000;
// Product 6 alone; during discovery it also asks for product 6 without the marker.
inline constexpr std::uint32_t kClassProduct6 = 0x80000000;
inline constexpr std::uint32_t kClassAll = kClassNormal | kClassUpdateMode;

inline constexpr std::uint16_t kProductNormal = 2;
inline constexpr std::uint16_t kProductWithMarker = 6;
// A normal-product interface with this version number is a monitor in update mode.
inline constexpr std::uint16_t kUpdateModeVersionNumber = 40000;

// The product IDs a flag word selects, in the fixed order of the flags.
std::vector<std::uint16_t> ProductIdsForClass(std::uint32_t classFlags);

}  // namespace lf
