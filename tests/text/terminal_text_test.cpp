// Texts from files and monitors on a terminal: controls escaped, readable text kept.
#include "text/terminal_text.h"

#include <gtest/gtest.h>

namespace lf {
namespace {

// Every control byte, DEL, and every byte outside a valid UTF-8 sequence becomes \xHH with
// uppercase hex. Valid text, Japanese included, passes unchanged. A backslash is doubled, so
// escaped output cannot be mistaken for a literal "\x1B" in the input. A C1 control is escaped
// byte by byte even when it is validly encoded.
TEST(TerminalTextTest, ControlsAndInvalidBytesAreEscapedAndTextIsKept) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "KT304A 20260001", "KT304A 20260001"},
      {"title change", "1001\x1b]0;pwned\x07", "1001\\x1B]0;pwned\\x07"},
      {"newline and tab", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
      {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"backslash", "a\\x1B", "a\\\\x1B"},
      {"Japanese", "モニター", "モニター"},
      {"C1 control in UTF-8 (CSI)",
       "\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},
      {"lone C1 byte",
       "\x9b"
       "2J",
       "\\x9B2J"},
      {"cut sequence", "\xe3\x83", "\\xE3\\x83"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeControls(c.in), c.out);
  }
}

}  // namespace
}  // namespace lf
