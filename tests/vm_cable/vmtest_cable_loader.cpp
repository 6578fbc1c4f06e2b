// Runs inside a VM whose kernel has hidraw and uhid: the monitor's cable is pulled while its
// loader takes sub-images 2 and 3, and plugged in again once the tool has given up (or, when
// it waits for a power cycle instead, 20 s after the pull); lumaflash-update, run again
// where it ended, finds the monitor still in its loader, resumes and completes.
#include "tests/vm_cable/cable_rig.h"

int main() {
  // page, usage, set, nth exchange of that kind, replug delay (0: after the run)
  return lf::vmtest::RunCuts(
      "vmtest_cable_loader",
      {
          {"writing sub-image 2 (loader chunk 5)", 0xFF02, 0xF2, true, 5, 0},
          {"writing sub-image 3 (loader chunk 15)", 0xFF02, 0xF2, true, 15, 0},
      });
}
