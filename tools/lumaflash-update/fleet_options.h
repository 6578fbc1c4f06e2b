// The options of lumaflash-update for several monitors and for a pre-flight: --check,
// --serial S, --all and --from DIR, with the rules on what goes together.
#pragma once

#include <filesystem>
#include <string>

namespace CLI {
class App;
}

namespace lf::update_tool {

struct FleetOptions {
  bool check = false;             // say whether the update would apply; write nothing
  std::string serial;             // the monitor to use, by serial number
  bool all = false;               // every connected monitor the file is for, one by one
  std::filesystem::path fromDir;  // the folder to take each monitor's file from
  std::string chosenModel;        // set by the tool with serial: the chosen monitor's model
};

void AddFleetOptions(CLI::App& app, FleetOptions* fleet);

// What the fleet options refuse with the rest of the command line (the action named by
// `action`, "" for the update; whether an update file was given); empty when they fit.
std::string FleetConflict(const FleetOptions& fleet, const char* action, bool haveFile);

}  // namespace lf::update_tool
