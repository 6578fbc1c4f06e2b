#include "platform/hid/report_bits.h"

#include <algorithm>
#include <cstring>

namespace lf::hid {

std::uint32_t ReadBits(const std::uint8_t* buffer, std::uint32_t bit, std::uint32_t size) {
  // A byte at a time (at most five), touching only the bytes the field covers: the button
  // fields of a large report are read one by one, and a loop per bit made that slow.
  const std::uint32_t count = std::min<std::uint32_t>(size, 32);
  if (count == 0) {
    return 0;
  }
  const std::uint32_t first = bit / 8;
  const std::uint32_t last = first + (bit % 8 + count - 1) / 8;
  std::uint64_t window = 0;
  for (std::uint32_t at = last + 1; at-- > first;) {
    window = (window << 8) | buffer[at];
  }
  const std::uint64_t mask = (std::uint64_t{1} << count) - 1;
  return static_cast<std::uint32_t>((window >> (bit % 8)) & mask);
}

void WriteBits(std::uint8_t* buffer, std::uint32_t bit, std::uint32_t size, std::uint32_t value) {
  for (std::uint32_t i = 0; i < size && i < 32; ++i) {
    const std::uint32_t at = bit + i;
    const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
    if ((value >> i) & 1u) {
      buffer[at / 8] = static_cast<std::uint8_t>(buffer[at / 8] | mask);
    } else {
      buffer[at / 8] = static_cast<std::uint8_t>(buffer[at / 8] & ~mask);
    }
  }
}

void CopyBitsOut(const std::uint8_t* buffer, std::uint32_t bit, std::uint32_t count,
                 std::uint8_t* out) {
  const std::uint32_t bytes = (count + 7) / 8;
  if (bit % 8 == 0) {
    std::memcpy(out, buffer + bit / 8, count / 8);
  } else {
    for (std::uint32_t i = 0; i < count / 8; ++i) {
      out[i] = static_cast<std::uint8_t>(ReadBits(buffer, bit + i * 8, 8));
    }
  }
  if (count % 8 != 0) {
    out[bytes - 1] = static_cast<std::uint8_t>(ReadBits(buffer, bit + (count / 8) * 8, count % 8));
  }
}

}  // namespace lf::hid
