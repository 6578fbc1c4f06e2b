// lumaflash-update --discard-interrupted: the way out of an interrupted update whose resume
// keeps failing. Shows what the backup record holds (monitor, stage, versions), says what
// giving up means for the monitor, asks (or takes --yes), writes the saved settings back
// when the monitor is connected in normal operation, and removes the record.
#pragma once

#include <cstdio>

#include "updatefile/backup_path.h"

namespace lf::update_tool {

// The exit status. Without a terminal on `in` and without `yes` nothing is asked and
// nothing changes.
int DiscardInterrupted(bool yes, std::FILE* in, const ExecutablePathSource& executablePath);

}  // namespace lf::update_tool
