// Texts that come from a file or a monitor (model, serial number, versions, keys) printed
// on a terminal: control characters are shown as escapes, never sent to the terminal,
// so that such a text cannot move the cursor, change the window title or clear the screen.
#pragma once

#include <string>
#include <string_view>

namespace lf {

// Every C0 control (0x00-0x1F), DEL (0x7F), every C1 control (U+0080-U+009F) and every
// byte that is not part of valid UTF-8 becomes "\xNN" (one per byte); a backslash
// becomes "\\". Everything else, Japanese included, is kept.
std::string EscapeControls(std::string_view text);

}  // namespace lf
