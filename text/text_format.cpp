/*
 * Fills a pattern in one left-to-right scan: literal characters are copied, and each %d or %s
 * takes the next argument in order. Numbers are written by NumberText with the parsed width and
 * zero flag.
 */
#include "text/text_format.h"

#include <cstddef>
#include <vector>

namespace lf {

namespace {

std::string NumberText(std::int64_t value, std::size_t width, bool zeroPad) {
  const bool negative = value < 0;
  // Works on the magnitude as unsigned so that the smallest value has no overflow.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  // The sign counts toward the width: -42 in width 5 gives "-0042" with the zero flag and "  -42"
  // without.
  const std::size_t used = digits.size() + (negative ? 1 : 0);
  const std::size_t pad = width > used ? width - used : 0;
  if (zeroPad)
    return (negative ? "-" : "") + std::string(pad, '0') + digits;
  return std::string(pad, ' ') + (negative ? "-" : "") + digits;
}

}  // namespace

std::string FormatText(std::string_view pattern, std::initializer_list<TextArg> args) {
  const std::vector<TextArg> values(args);
  std::size_t next = 0;
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != '%') {
      out.push_back(pattern[i++]);
      continue;
    }
    std::size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '%') {
      out.push_back('%');
      i = j + 1;
      continue;
    }
    const bool zeroPad = j < pattern.size() && pattern[j] == '0';
    if (zeroPad)
      ++j;
    std::size_t width = 0;
    // Digits stop being read once width reaches 100. In "%1234d" reading stops at 123 with '4' as
    // the kind, so "%123" is copied, then "4d", and the pattern comes out unchanged.
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 100) {
      width = width * 10 + static_cast<std::size_t>(pattern[j++] - '0');
    }
    const char kind = j < pattern.size() ? pattern[j] : '\0';
    if (kind != 'd' && kind != 's') {
      out.append(pattern.substr(i, j - i));
      i = j;
      continue;
    }
    const TextArg* arg = next < values.size() ? &values[next] : nullptr;
    // The argument is used up even when its type does not fit the placeholder, which then gives
    // nothing, so later placeholders keep their positions.
    ++next;
    if (kind == 'd' && arg != nullptr && std::holds_alternative<std::int64_t>(*arg)) {
      out += NumberText(std::get<std::int64_t>(*arg), width, zeroPad);
    } else if (kind == 's' && arg != nullptr && std::holds_alternative<std::string_view>(*arg)) {
      out += std::get<std::string_view>(*arg);
    }
    i = j + 1;
  }
  return out;
}

}  // namespace lf
