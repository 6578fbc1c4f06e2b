/*
 * Rehearses an update without touching the monitor. The connected or emulated monitor is recorded,
 * a twin session is opened from that recording, and the whole update road runs on it under a
 * virtual clock with an emulated power cycle. The expected duration is the virtual time the
 * protocol waited plus a fixed cost for each exchange in the twin's journal. The road's result
 * decides the note, the JSON summary and the exit status.
 */
#include "tools/lumaflash-update/rehearsal.h"

#include <memory>
#include <string>

#include "build_settings.h"
#include "platform/clock.h"
#include "session/monitor_recorder.h"
#include "session/twin.h"
#include "text/terminal_text.h"
#include "tools/lumaflash-update/emulated_power_cycle.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/update_output.h"
#include "tools/lumaflash-update/update_road.h"

namespace lf::update_tool {
namespace {

constexpr std::uint16_t kTextTwinFailed = 1351;
constexpr std::uint16_t kTextRehearsing = 1352;
constexpr std::uint16_t kTextWouldComplete = 1353;
constexpr std::uint16_t kTextWouldStop = 1354;
constexpr std::uint16_t kTextNotRecorded = 1357;
constexpr std::uint16_t kTextSessionFailed = 1106;

// The connected monitor (or the emulated one playing it), recorded read-only.
bool RecordConnected(const UpdateOptions& options, Recording* recording, std::string* error) {
  // Held until the function returns, so the emulated session exists while RecordMonitor reads it;
  // without --emulated it stays null and the real bus is recorded.
  std::unique_ptr<EmulatedSession> played;
  if (options.emulated) {
    // Nothing is written to the monitor, so its state file is never rewritten.
    played = std::make_unique<EmulatedSession>(options.stateFile);
    if (!played->Error().empty()) {
      *error = played->Error();
      return false;
    }
  }
  const RecordRequest request{"", false, std::string("lumaflash-update ") + kProgramVersion};
  return RecordMonitor(request, recording, error) == kResultOk;
}

std::string Duration(std::int64_t ms) {
  // Rounds up to whole seconds before splitting: 61001 ms gives 62 s, shown as "1 min 2 s".
  const std::int64_t seconds = (ms + 999) / 1000;
  return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

}  // namespace

int RunRehearsal(const UpdateOptions& options, JsonOutput& json) {
  Recording recording;
  std::string error;
  if (!RecordConnected(options, &recording, &error)) {
    // A failed emulated session and a failed recording both exit as no monitor; only the note
    // differs.
    PrintNote(options.emulated ? kTextSessionFailed : kTextNotRecorded, EscapeControls(error));
    json.Write(EarlySummary(kErrMonitorNotFound, error));
    return kExitNoMonitor;
  }
  std::unique_ptr<EmulatedSession> twin = OpenTwinSession(recording, &error);
  if (twin == nullptr) {
    PrintNote(kTextTwinFailed, EscapeControls(error));
    json.Write(EarlySummary(kErrInvalid, error));
    return kExitFailed;
  }
  PrintNote(kTextRehearsing);
  // Virtual time: every wait of the protocol is counted exactly and passes at once.
  ScopedVirtualClock clock;
  EmulatedPowerCycle powerCycle(twin->monitor());
  const std::int64_t startMs = NowMs();
  UpdateRoad road(options.file, powerCycle);
  const ResultCode code = road.Run();
  const std::int64_t waitedMs = NowMs() - startMs;
  const auto exchanges = static_cast<std::int64_t>(twin->monitor().Journal().size());
  // For example, 90000 ms of waits and 5000 exchanges at 2 ms each give 100000 ms, printed as 1
  // min 40 s and written as 100 expected seconds.
  const std::int64_t expectedMs = waitedMs + exchanges * kMsPerRealExchange;
  if (code == kResultOk) {
    PrintNote(kTextWouldComplete, Duration(expectedMs));
  } else {
    PrintNote(kTextWouldStop, ConsoleMessageText(code, road.backup()));
  }
  nlohmann::json summary = UpdateSummary(code, road);
  summary["rehearsal"] = true;
  summary["would_complete"] = code == kResultOk;
  summary["expected_seconds"] = (expectedMs + 999) / 1000;
  summary["protocol_wait_seconds"] = (waitedMs + 999) / 1000;
  summary["exchanges"] = exchanges;
  json.Write(summary);
  return code == kResultOk ? kExitOk : kExitFailed;
}

}  // namespace lf::update_tool
