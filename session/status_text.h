// The main window's status line under the progress bar, in the current language: how to go
// on before a file is chosen, the chosen file's name, the phase with the percent and the
// time left while updating, and that an interrupted update waits to be finished.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "transfer/transfer_phase.h"

namespace lf {

// Before a file: choose Select File or drop a file on the window.
std::string StatusBeforeFile();
// With a file: its name without the folders (the full path is the line's tooltip).
std::string StatusWithFile(std::string_view path);
// While updating: the phase in words, the percent and, once known, the time left.
std::string StatusUpdating(TransferPhase phase, int percent,
                           std::optional<std::chrono::seconds> left);
// After an update was cut off: it is ready to be finished, and Update finishes it.
std::string StatusInterrupted();
// The window's title while updating: the percent before the program's name.
std::string TitleUpdating(int percent, std::string_view title);

}  // namespace lf
