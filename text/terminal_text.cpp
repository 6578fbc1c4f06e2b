/*
 * Prepares a text for a terminal in one pass: printable ASCII is copied, a backslash is doubled, a
 * byte from 0x80 up is copied together with its whole sequence when Utf8Length accepts it, and any
 * other byte becomes one "\xNN" escape.
 */
#include "text/terminal_text.h"

#include <cstdint>

namespace lf {

namespace {

void AppendEscape(std::string* out, std::uint8_t byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[byte >> 4];
  *out += kHex[byte & 0xF];
}

// The length of the valid UTF-8 sequence at the start of text (a lead byte and its
// continuation bytes, shortest form, at most U+10FFFF, no surrogates); 0 when invalid.
std::size_t Utf8Length(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = b(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // Leads 0xC0 and 0xC1 are left out here because they could only start overlong two-byte forms,
  // which is why the overlong test below covers only three and four bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (b(i) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // C1 controls are refused even when well formed, so U+0085 (C2 85) reaches the caller's escape
  // branch byte by byte and comes out as "\xC2\x85".
  const bool c1 = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || code > 0x10FFFF || c1) {
    return 0;
  }
  return length;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\\') {
      out += "\\\\";
      ++i;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
    } else if (const std::size_t n = byte >= 0x80 ? Utf8Length(text.substr(i)) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      AppendEscape(&out, byte);
      ++i;
    }
  }
  return out;
}

}  // namespace lf
