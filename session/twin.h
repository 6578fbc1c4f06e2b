// The twin of a recorded monitor: the emulated monitor wearing the recording's report
// descriptors (each control found by its usage, whatever the report IDs and sizes), its USB
// IDs, identity, version words, settings and block-channel capacity. What a recording
// cannot hold (how the update protocol and the loader behave, the timeline) is the emulated
// monitor's own. A twin runs on the fast clock, so that a whole update with every wait
// takes seconds.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "session/emulated_session.h"
#include "session/recording.h"
#include "sim/monitor_config.h"

namespace lf {

// How much faster than real time a twin's waits pass: the sample's update (about 42 s of
// protocol waits) in well under a second.
inline constexpr std::int64_t kTwinSpeed = 200;

// The configuration of the twin; false with *error saying why the recording cannot give
// one (no normal-mode interface, a descriptor the parser refuses, a usage the protocol
// needs that a descriptor lacks: "... lacks 0xFF02:0xC4 ...").
bool BuildTwinConfig(const Recording& recording, sim::MonitorConfig* config, std::string* error);

// Reads a recording file (at most a few MiB); false with *error naming the file and the
// field or place that is wrong.
bool ReadRecordingFile(const std::filesystem::path& path, Recording* recording, std::string* error);

// The twin of the recording in that file, installed as an emulated session in place of the
// real bus (no state file: the twin forgets everything at its end); null with *error.
std::unique_ptr<EmulatedSession> OpenTwinSession(const std::filesystem::path& recordingFile,
                                                 std::string* error);
// The same from a recording at hand.
std::unique_ptr<EmulatedSession> OpenTwinSession(const Recording& recording, std::string* error);

}  // namespace lf
