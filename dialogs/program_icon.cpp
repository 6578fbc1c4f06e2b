/*
 * Builds the program's icon from whichever of its 16, 32 and 48 pixel PNG resources exist; any
 * other id gets an empty icon.
 */
#include "dialogs/program_icon.h"

#include <QFile>
#include <QString>

namespace lf {

namespace {

constexpr int kProgramIconId = 148;

}  // namespace

QIcon ProgramIcon(int id) {
  QIcon icon;
  if (id != kProgramIconId) {
    return icon;
  }
  for (const int size : {16, 32, 48}) {
    const QString name = QString(":/icons/lumaflash-%1.png").arg(size);
    if (QFile::exists(name))
      icon.addFile(name, QSize(size, size));
  }
  return icon;
}

}  // namespace lf
