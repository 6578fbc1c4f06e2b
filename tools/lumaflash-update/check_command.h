// lumaflash-update --check: says whether an update file would apply to a monitor, from its
// pre-flight, as lines and as a JSON object. Nothing is written to the monitor.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tools/lumaflash-update/update_preflight.h"

namespace lf::update_tool {

// Prints the verdict (the refusal as the update would give it) and gives the exit status:
// 0 would apply, 6 already applied, 3 the monitor has gone, 1 refused.
int ReportPreflight(const Preflight& preflight, const std::filesystem::path& file);

// The verdict as JSON: result code and message, would_apply, already_applied, the monitor,
// the version now and the one the update would produce, and the file.
nlohmann::json PreflightSummary(const Preflight& preflight, const std::filesystem::path& file);

// The exit status of a pre-flight verdict.
int PreflightStatus(ResultCode code);

}  // namespace lf::update_tool
