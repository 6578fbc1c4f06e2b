// The checksum of update files and of the loader's checks: 0 minus the sum of all bytes,
// modulo 65536, so that the checksum plus the byte sum is 0 modulo 65536.
#pragma once

#include <cstdint>
#include <span>

namespace lf {

inline std::uint16_t NegativeByteSum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) {
    sum += b;
  }
  return static_cast<std::uint16_t>(0u - sum);
}

}  // namespace lf
