// The update worker is stopped cooperatively when its owner destroys it: the loops of the
// transfer test the stop between exchanges and end with kTransferStopped, which leaves the
// backup record at the last finished phase.
#pragma once

#include "base/result_codes.h"
#include "platform/clock.h"

namespace lf {

inline constexpr ResultCode kTransferStopped = kErrFailed;

inline bool TransferStopped() {
  return StopRequested();
}

}  // namespace lf
