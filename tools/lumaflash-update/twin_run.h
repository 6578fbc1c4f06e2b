// lumaflash-update --twin=RECORDING.json: the update runs on the twin of a recorded monitor
// (session/twin.h) in place of the real bus.
#pragma once

#include <filesystem>
#include <memory>

#include "session/emulated_session.h"
#include "tools/lumaflash-update/json_summary.h"

namespace lf::update_tool {

// The twin, installed, with its note printed; null after the reason was printed (and, with
// --json, written as the run's summary).
std::unique_ptr<EmulatedSession> OpenTwin(const std::filesystem::path& recordingFile,
                                          JsonOutput& json);

}  // namespace lf::update_tool
