// Runs inside a VM whose kernel has hidraw and uhid: the monitor's cable is pulled while it
// switches into its loader and back, and plugged in again a moment later while the tool
// waits for it, or only once the tool has given up waiting for the restart and asks for a
// power cycle; and once while its settings are put back, plugged in again after the run.
// Every case ends with the firmware in flash and the target version running.
#include "tests/vm_cable/cable_rig.h"

int main() {
  // page, usage, set, nth exchange of that kind, replug delay (0: after the run)
  return lf::vmtest::RunCuts(
      "vmtest_cable_switch",
      {
          {"switching into the loader (update-mode request)", 0xFF02, 0xF9, true, 1, 3000},
          {"switching back from the loader (restart step 1)", 0xFF02, 0xF3, true, 1, 2000},
          {"switching back, the cable out past the restart wait", 0xFF02, 0xF3, true, 1, 20000},
          {"putting the settings back (block mode finished)", 0xFF02, 0x37, true, 1, 0},
      });
}
