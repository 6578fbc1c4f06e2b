// lumaflash-update --from DIR: of the .pnu files in a folder, the one that fits a monitor
// (its model, a block for its version, not yet applied), found by the pre-flight of each.
#pragma once

#include <filesystem>
#include <string>

#include "tools/lumaflash-update/monitor_list.h"
#include "tools/lumaflash-update/update_preflight.h"

namespace lf::update_tool {

struct FolderPick {
  // 0: `file` is the one that fits (its pre-flight in `preflight`); 6: none fits and one
  // is already applied; 3: the monitor has gone; 1: none or two fit (`message` says which).
  int exitStatus = 1;
  std::filesystem::path file;
  Preflight preflight;
  std::string message;  // why nothing was picked, in the user's language
};

FolderPick PickFromFolder(const std::filesystem::path& folder, const ListedMonitor& monitor);

}  // namespace lf::update_tool
