// Conversion between UTF-8 and UTF-16, the two encodings the text catalogue meets: its
// source files are UTF-8, its compiled tables hold UTF-16 code units, callers get UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lf {

// Converts UTF-8 to UTF-16. Returns false (and leaves *out empty) for malformed input:
// bad lead or continuation bytes, overlong forms, surrogates or values above U+10FFFF.
bool Utf8ToUtf16(std::string_view in, std::u16string* out);

// Converts UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view in);

}  // namespace lf
