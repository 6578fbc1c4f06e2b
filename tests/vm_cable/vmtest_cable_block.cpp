// Runs inside a VM whose kernel has hidraw and uhid: the monitor's cable is pulled while
// sub-image 1 moves through the block channel, and plugged in again once the tool has given
// up; the next run of lumaflash-update resumes from the backup file and completes.
#include "tests/vm_cable/cable_rig.h"

int main() {
  // page, usage, set, nth exchange of that kind, replug delay (0: after the run)
  return lf::vmtest::RunCuts(
      "vmtest_cable_block",
      {
          {"writing sub-image 1 (block window 3)", 0xFF02, 0xC4, true, 3, 0},
          {"verifying sub-image 1 (block window 10 read back)", 0xFF02, 0xC4, false, 10, 0},
      });
}
