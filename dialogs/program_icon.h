// The program's icons, compiled in as resources: every size of an icon is a PNG under
// ":/icons/<name>-<size>.png" (16, 32 and 48 pixels square); icon 148 is the program's
// own, "lumaflash", drawn by res/icons/draw_icon.py.
#pragma once

#include <QIcon>
#include <QSize>

namespace lf {

// The size an icon control shows and a window's large icon has.
inline constexpr QSize kLargeIconSize{32, 32};

// The icon with all its sizes; an empty icon when the program has none of that number.
QIcon ProgramIcon(int id);

}  // namespace lf
