// --replay=LOG FILE.pnu: the update runs against the log's answers instead of a monitor, run
// by run, and ends at the first request that differs from the logged one, naming it. A log
// that is damaged, cut at its cap or made with another update file is refused before
// anything runs.
#pragma once

#include "tools/lumaflash-update/update_options.h"

namespace lf::update_tool {

// 0 when every request equals the logged one, in order, and none is left over; 1 otherwise.
int ReplayUpdate(const UpdateOptions& options);

}  // namespace lf::update_tool
