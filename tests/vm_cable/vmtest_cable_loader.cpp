// Runs inside a VM whose kernel has hidraw and uhid: the monitor's cable is pulled while its
// loader takes sub-image 2, and plugged in again once the tool has given up; the next
// run of lumaflash-update finds the monitor still in its loader, resumes and completes.
#include "tests/vm_cable/cable_rig.h"

int main() {
  // page, usage, set, nth exchange of that kind, replug delay (0: after the run)
  return lf::vmtest::RunCuts("vmtest_cable_loader",
                             {
                                 {"writing sub-image 2 (loader chunk 5)", 0xFF02, 0xF2, true, 5, 0},
                             });
}
