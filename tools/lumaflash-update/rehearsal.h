// lumaflash-update --rehearse FILE.pnu: records the connected monitor without changing it
// (or, with --emulated, the emulated one, whose state file stays as it was), runs the whole
// update on its twin, power cycle included, and says whether the real update would
// complete, how long it should take, and the first problem met with its result code and
// message. Nothing is written to the monitor and no backup record is left.
#pragma once

#include <cstdint>

#include "tools/lumaflash-update/json_summary.h"
#include "tools/lumaflash-update/update_options.h"

namespace lf::update_tool {

// What a real feature exchange is taken to cost on USB when the rehearsal turns the twin's
// exchanges into time (the twin itself answers at once).
inline constexpr std::int64_t kMsPerRealExchange = 2;

// The exit status: 0 when the real update would complete, else that of the failure.
int RunRehearsal(const UpdateOptions& options, JsonOutput& json);

}  // namespace lf::update_tool
