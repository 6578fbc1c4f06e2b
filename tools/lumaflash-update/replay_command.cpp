#include "tools/lumaflash-update/replay_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "discovery/monitor_entry.h"
#include "platform/clock.h"
#include "session/exchange_log_reader.h"
#include "session/replay_session.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/monitor_access.h"
#include "tools/lumaflash-update/power_cycle.h"
#include "tools/lumaflash-update/update_output.h"
#include "tools/lumaflash-update/update_road.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextDiffers = 1405;
constexpr std::uint16_t kTextSame = 1406;
constexpr std::uint16_t kTextRefused = 1407;
constexpr std::uint16_t kTextCapped = 1408;
// The monitor is looked for once a second, as the power cycle of a real or an emulated
// monitor does, until the log has no more answers.
constexpr std::int64_t kLookEveryMs = 1000;
constexpr int kMostLooks = 3600;

class ReplayPowerCycle : public PowerCycle {
 public:
  explicit ReplayPowerCycle(ReplayBus& bus) : bus_(bus) {}
  bool AwaitMonitorBack(const std::string& model, const std::string& serial) override {
    for (int look = 0; look < kMostLooks && !bus_.Difference(); ++look) {
      if (FindMonitorByIdentity(model, serial) == 1) {
        return true;
      }
      SleepMs(kLookEveryMs);
    }
    return false;
  }

 private:
  ReplayBus& bus_;
};

// Why the log cannot be replayed with the file; empty when it can.
std::string RefusalOf(const UpdateOptions& options, std::vector<LoggedRun>* runs) {
  std::string error;
  if (!ReadExchangeLog(options.replayLog, runs, &error)) {
    return error;
  }
  for (const LoggedRun& run : *runs) {
    if (run.capped) {
      return FormatText(LoadText(kTextCapped), {std::to_string(run.line)});
    }
  }
  return CheckReplayFile(*runs, options.file);
}

void PrintDifference(const ReplayDifference& difference) {
  const std::string line = difference.line > 0 ? std::to_string(difference.line) : "-";
  std::fflush(stdout);
  std::fprintf(
      stderr, "%s\n",
      FormatText(LoadText(kTextDiffers),
                 {std::to_string(difference.exchange), line, EscapeControls(difference.phase),
                  EscapeControls(difference.logged), EscapeControls(difference.sent)})
          .c_str());
}

// The road as the program walked it when it wrote the run: on a real bus it first looks
// whether any monitor is connected at all.
void RunLoggedUpdate(const UpdateOptions& options, const LoggedRun& run, ReplayBus& bus) {
  if (!run.emulated && !BusHasMonitor()) {
    return;
  }
  ReplayPowerCycle powerCycle(bus);
  UpdateRoad road(options.file, powerCycle);
  road.Run();
}

}  // namespace

int ReplayUpdate(const UpdateOptions& options) {
  std::vector<LoggedRun> runs;
  if (const std::string refusal = RefusalOf(options, &runs); !refusal.empty()) {
    PrintNote(kTextRefused, EscapeControls(refusal));
    return kExitFailed;
  }
  ReplaySession session;
  if (!session.Error().empty()) {
    PrintNote(kTextRefused, session.Error());
    return kExitFailed;
  }
  std::uint64_t exchanges = 0;
  for (const LoggedRun& run : runs) {
    ReplayBus& bus = session.BeginRun(run);
    RunLoggedUpdate(options, run, bus);
    exchanges += bus.Exchanges();
    if (const auto difference = session.EndRun()) {
      PrintDifference(*difference);
      return kExitFailed;
    }
  }
  std::fflush(stdout);
  std::fprintf(
      stderr, "%s\n",
      FormatText(LoadText(kTextSame), {std::to_string(exchanges), std::to_string(runs.size())})
          .c_str());
  return kExitOk;
}

}  // namespace lf::update_tool
