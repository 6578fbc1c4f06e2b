/*
 * Converts between UTF-8 and UTF-16 by way of code points. DecodeUtf8 reads one strictly checked
 * code point at a time for Utf8ToUtf16, which splits those above U+FFFF into surrogate pairs.
 * Utf16ToUtf8 joins pairs back together and writes each code point with AppendUtf8.
 */
#include "text/utf_convert.h"

#include <cstdint>

namespace lf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Reads one code point starting at *pos; false when the sequence there is malformed.
bool DecodeUtf8(std::string_view in, std::size_t* pos, char32_t* out) {
  const auto lead = static_cast<std::uint8_t>(in[*pos]);
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    *out = lead;
    ++*pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0Fu, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return false;
  }
  // The remaining bytes, lead included, must exceed extra: a two-byte lead as the last byte leaves
  // 1, which is not more than 1, so it is refused.
  if (in.size() - *pos <= extra)
    return false;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<std::uint8_t>(in[*pos + i]);
    if ((next & 0xC0) != 0x80)
      return false;
    value = (value << 6) | (next & 0x3Fu);
  }
  // minimum refuses overlong forms (C0 80 decodes to 0, under 0x80), and the upper bound refuses
  // leads F5 to F7, which the mask above lets through.
  if (value < minimum || value > 0x10FFFF || IsSurrogate(value))
    return false;
  *out = value;
  *pos += extra + 1;
  return true;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  out->clear();
  // Built apart from *out so that a failure part-way through leaves *out as it was cleared above.
  std::u16string result;
  std::size_t pos = 0;
  while (pos < in.size()) {
    char32_t c = 0;
    if (!DecodeUtf8(in, &pos, &c))
      return false;
    if (c >= 0x10000) {
      // U+1F600 gives 0xF600 here, so the pair written is 0xD83D then 0xDE00.
      c -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
  }
  *out = std::move(result);
  return true;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(in[i + 1]) - 0xDC00);
      ++i;
    } else if (IsSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace lf
