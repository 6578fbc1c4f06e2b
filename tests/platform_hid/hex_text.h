// Test helper: bytes from text of the form "0x05, 0x01, ...".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lf::hid::testing {

std::vector<std::uint8_t> BytesFromHexText(const std::string& text);

}  // namespace lf::hid::testing
