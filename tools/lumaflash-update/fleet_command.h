// The commands that choose among several connected monitors: an update or --check of the
// monitor with --serial S or of every monitor (--all), with one file or the one that fits
// from --from DIR, and the refusal to guess when several are connected and none is named.
// Each monitor of --all is updated in turn, with its own record; one failing does not stop
// the next, and each is reported.
#pragma once

#include <functional>
#include <optional>

#include "session/emulated_session.h"
#include "tools/lumaflash-update/json_summary.h"
#include "tools/lumaflash-update/update_options.h"

namespace lf::update_tool {

// Updates one monitor as the plain command does; options.fleet names the chosen monitor.
using UpdateOne = std::function<int(const UpdateOptions&)>;

// The exit status of the command, or nullopt when the plain update of the one connected
// monitor is to run as before (it also resumes an interrupted update of any monitor).
std::optional<int> RunFleetCommand(const UpdateOptions& options, EmulatedSession* session,
                                   JsonOutput& json, const UpdateOne& updateOne);

}  // namespace lf::update_tool
