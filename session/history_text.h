// An entry of the update history as a person reads it, in the user's language: four lines
// (when and by what, the monitor and its versions, the file, the result), the same in the
// console tool's --history and in the window's "Update history…".
#pragma once

#include <string>
#include <vector>

#include "session/update_history.h"

namespace lf {

std::vector<std::string> HistoryEntryLines(const HistoryEntry& entry);

}  // namespace lf
