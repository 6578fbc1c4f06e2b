// The fixed-width text fields of update files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lf {

// The whole field, NUL padding included, as the reader keeps it.
inline std::string ReadTextField(const std::uint8_t* field, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(field), width);
}

// Writes the text and its terminating NUL when they fit, at most `width` bytes; the rest
// of the field keeps its filler.
inline void WriteTextField(std::uint8_t* field, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(text.size(), width);
  std::memcpy(field, text.data(), n);
  if (n < width) {
    field[n] = 0;
  }
}

// The text up to its first NUL.
inline std::string_view CutAtNul(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

}  // namespace lf
