// What the update is doing now, in the words a person understands: the procedure sets it
// on the update worker as it goes, and a display reads it from any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace lf {

enum class TransferPhase : int {
  kNone,
  kPreparing,          // saving the monitor's settings and preparing it
  kWritingBlock,       // writing the firmware block (sub-image 1)
  kSwitchingToLoader,  // switching to update mode
  kWritingSubImage2,   // writing sub-image 2
  kWritingSubImage3,   // writing sub-image 3
  kWaitingForRestart,  // waiting for the monitor to restart
  kVerifying,          // verifying the version
  kRestoringSettings,  // restoring the settings
};

void SetTransferPhase(TransferPhase phase);
TransferPhase CurrentTransferPhase();

// The phases entered since the caller's mark (which it keeps, starting at 0), in order,
// so that a display that looks only now and then misses none; the mark moves past them.
std::vector<TransferPhase> TransferPhasesSince(std::size_t* mark);

}  // namespace lf
