// The command line of the program: lumaflash [--emulated[=STATE_FILE]]... [FILE.pnu], plus
// --help and --version. The state file is given only as --emulated=STATE_FILE, so a file
// named on its own is always the update file, wherever it stands.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace lf {

struct AppOptions {
  // A file handed to the file check once the main window is ready, as if dropped.
  std::string file;
  // Run against the built-in emulated monitor.
  bool emulated = false;
  // Where each emulated monitor keeps its state across runs, in the order given (one
  // monitor per --emulated on one bus); an empty path for one without a state file.
  std::vector<std::string> stateFiles;
  // Where every exchange with the monitor is logged; empty for no log.
  std::string logFile;
  // Run against the twin of the monitor recorded in this file (session/twin.h); empty for
  // none.
  std::string twin;
};

inline constexpr char kVersionText[] = "Lumaflash Version 1.0.0";

// Parses argv. Returns an exit status when the program is to end at once (after --help or
// --version, printed to standard output: 0; after a usage error, printed to standard error:
// 2), nothing when it is to go on with *options. The texts go to out and err.
std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions* options,
                                   std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace lf
