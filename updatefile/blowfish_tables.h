// The published initial state of the Blowfish cipher, before any key is mixed in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lf {

inline constexpr std::size_t kBlowfishRounds = 16;

extern const std::array<std::uint32_t, kBlowfishRounds + 2> kBlowfishInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> kBlowfishInitialS;

}  // namespace lf
