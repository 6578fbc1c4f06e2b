// The command line of lumaflash-update, parsed with CLI11: one update file to apply, or
// --list, or --discard-interrupted, on the connected monitor or (--emulated[=STATE_FILE])
// on the built-in emulated monitor.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/lumaflash-update/fleet_options.h"

namespace lf::update_tool {

enum class UpdateAction { kUpdate, kList, kDiscardInterrupted, kHistory };

struct UpdateOptions {
  UpdateAction action = UpdateAction::kUpdate;
  bool emulated = false;
  std::filesystem::path stateFile;  // with emulated; empty: the state is forgotten at exit
  std::vector<std::filesystem::path> stateFiles;  // every --emulated=STATE_FILE, in order
  std::filesystem::path file;                     // the update file (kUpdate only)
  bool yes = false;                               // no questions: the answer is yes
  bool json = false;                              // one JSON object on standard output
  FleetOptions fleet;                             // --check, --serial, --all, --from
  std::filesystem::path logFile;                  // every exchange with the monitor written there
  std::filesystem::path replayLog;                // the update runs against this log's answers
  std::filesystem::path twin;                     // run on the twin of this recording (twin_run.h)
  bool rehearse = false;  // rehearse on the connected monitor's twin (rehearsal.h)
};

// Parses the arguments. nullopt when the program is to run with `options`; otherwise the
// exit status, after the help (0, on standard output) or a usage error naming the wrong
// option (2, on standard error).
std::optional<int> ParseUpdateOptions(int argc, const char* const* argv, UpdateOptions* options);

}  // namespace lf::update_tool
