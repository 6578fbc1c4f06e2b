// Adds the update this program ran to the user's update history; a history that cannot be
// written is noted on standard error and changes nothing else.
#pragma once

#include "base/result_codes.h"
#include "session/history_run.h"
#include "tools/lumaflash-update/update_road.h"

namespace lf::update_tool {

// Ends run (begun before the road started) with what came of the road.
void RecordInHistory(HistoryRun& run, const UpdateRoad& road, ResultCode code);

}  // namespace lf::update_tool
