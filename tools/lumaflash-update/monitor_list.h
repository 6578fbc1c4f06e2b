// lumaflash-update --list: every connected monitor with its model, serial number,
// version, mode and interface path, as lines or as one JSON array.
#pragma once

#include <string>
#include <vector>

namespace lf::update_tool {

struct ListedMonitor {
  std::string model;
  std::string serial;
  std::string version;  // display form; empty when it cannot be read
  bool updateMode = false;
  std::string path;
};

std::vector<ListedMonitor> ListMonitors();

// Prints the list (texts from monitors escaped; JSON escapes them itself); the exit status.
int PrintMonitorList(bool json);

}  // namespace lf::update_tool
