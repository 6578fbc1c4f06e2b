// Bytes as lower-case hex text and back, as the exchange log writes reports and descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

// The value of one hex digit, either case; -1 for any other character.
int HexDigitValue(char c);

std::string ToHex(std::span<const std::uint8_t> bytes);
// nullopt when the text has an odd length or a character that is not a hex digit.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text);

}  // namespace lf
