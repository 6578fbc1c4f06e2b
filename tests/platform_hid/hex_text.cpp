/*
 * Turns text such as "0x05, 0x01" into bytes. Each "0x" starts one byte, read as hex by strtoul
 * and cut to its low eight bits.
 */
#include "tests/platform_hid/hex_text.h"

#include <cstdlib>

namespace lf::hid::testing {

std::vector<std::uint8_t> BytesFromHexText(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while ((at = text.find("0x", at)) != std::string::npos) {
    bytes.push_back(static_cast<std::uint8_t>(std::strtoul(text.c_str() + at + 2, nullptr, 16)));
    // Stepping past the prefix is enough, because the next find starts after it and the digits
    // already read hold no "0x".
    at += 2;
  }
  return bytes;
}

}  // namespace lf::hid::testing
