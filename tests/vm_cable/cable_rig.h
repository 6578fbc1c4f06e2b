// A monitor whose cable a test pulls at a chosen point of an update, through the real
// kernel: the emulated monitor is served as a uhid device, lumaflash-update (which the VM
// runner puts in /bin) updates it through hidraw in processes of its own, the monitor pulls
// its cable right after the chosen exchange, and its user cycles the power when the tool
// asks for that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lf::vmtest {

// Where the cable is pulled: at the nth exchange (from 1) that sets (or gets) page:usage.
struct CutPoint {
  const char* name;
  std::uint16_t page;
  std::uint16_t usage;
  bool set;
  int nth;
  // Plugged in again this long after the pull, while the same run goes on; 0: once that
  // run has ended (or, when it waits for the monitor instead, 20 s after the pull).
  int replugAfterMs;
};

// Runs one cut: a fresh monitor, the tool until a run ends with success (at most three
// runs), then the flash must hold the package's images, the monitor must run the target
// version with the settings the update changed back, and the backup file must be gone.
// Prints each step; false on a failure.
bool RunCut(const CutPoint& cut);

// Runs every cut and prints a summary line; the exit status for main.
int RunCuts(const char* program, const std::vector<CutPoint>& cuts);

}  // namespace lf::vmtest
