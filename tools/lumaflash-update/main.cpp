// lumaflash-update: updates the firmware of the one connected monitor from the console, on
// the same pieces the window uses; --emulated[=STATE_FILE] on the built-in emulated
// monitor; --list; --discard-interrupted. The exit statuses are in exit_status.h and in
// --help.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/executable_path.h"
#include "platform/sleep_inhibitor.h"
#include "platform/standard_streams.h"
#include "session/emulated_session.h"
#include "session/update_lock.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "tools/lumaflash-update/discard_interrupted.h"
#include "tools/lumaflash-update/emulated_power_cycle.h"
#include "tools/lumaflash-update/exchange_log_option.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/fleet_command.h"
#include "tools/lumaflash-update/history_command.h"
#include "tools/lumaflash-update/history_record.h"
#include "tools/lumaflash-update/interrupt_watch.h"
#include "tools/lumaflash-update/json_summary.h"
#include "tools/lumaflash-update/monitor_access.h"
#include "tools/lumaflash-update/monitor_list.h"
#include "tools/lumaflash-update/replay_command.h"
#include "tools/lumaflash-update/rehearsal.h"
#include "tools/lumaflash-update/twin_run.h"
#include "tools/lumaflash-update/update_options.h"
#include "tools/lumaflash-update/update_output.h"
#include "tools/lumaflash-update/update_road.h"

namespace {

using namespace lf::update_tool;

// How long a real monitor may take to come back after the user's power cycle.
constexpr std::int64_t kPowerCycleTimeoutMs = 10 * 60 * 1000;
constexpr std::uint16_t kTextEmulated = 1104;
constexpr std::uint16_t kTextStateFile = 1105;
constexpr std::uint16_t kTextSessionFailed = 1106;
constexpr std::uint16_t kTextNoTerminal = 1110;

// Interrupted wins over declined, and declined wins over the result code. So a run stopped by
// Ctrl-C reports the interrupted status whatever code the road returned.
int ExitStatusOf(lf::ResultCode code, const UpdateRoad& road) {
  if (road.interrupted()) {
    return kExitInterrupted;
  }
  if (road.declined()) {
    return kExitNotConfirmed;
  }
  if (code == lf::kErrAlreadyApplied) {
    return kExitAlreadyApplied;
  }
  return code == lf::kResultOk ? kExitOk : kExitFailed;
}

int RunUpdate(const UpdateOptions& options, lf::EmulatedSession* session, JsonOutput& json) {
  const bool askFirst = session == nullptr && !options.yes;
  // Only a real monitor without --yes asks first. With no terminal on standard input the question
  // could not be answered, so the run ends as not confirmed before any road is built.
  if (askFirst && isatty(STDIN_FILENO) == 0) {
    PrintNote(kTextNoTerminal);
    json.Write(EarlySummary(lf::kErrFailed, lf::LoadText(kTextNoTerminal)));
    return kExitNotConfirmed;
  }
  // A real monitor is written only after a second Ctrl-C; the demo stops at the first.
  InterruptWatch interrupts(session == nullptr);
  // The emulated power cycle acts on the emulated monitor with the chosen serial. The real one
  // waits up to ten minutes for the user and polls StopWanted, so Ctrl-C can end the wait.
  std::unique_ptr<PowerCycle> powerCycle;
  if (session != nullptr) {
    powerCycle =
        std::make_unique<EmulatedPowerCycle>(session->MonitorWithSerial(options.fleet.serial));
  } else {
    powerCycle = std::make_unique<UserPowerCycle>(
        kPowerCycleTimeoutMs, [&interrupts] { return interrupts.StopWanted(); });
  }
  ConsoleConfirmation consent(stdin, stdout);
  lf::HistoryRun history;
  // The history run is begun before the road exists and is ended by RecordInHistory with the
  // road's outcome, whatever code Run returns.
  history.Begin("lumaflash-update", session != nullptr, options.file);
  UpdateRoad road(options.file, *powerCycle);
  road.SetConfirmation(askFirst ? &consent : nullptr);
  road.SetInterruptWatch(&interrupts);
  road.ChooseMonitor(options.fleet.chosenModel, options.fleet.serial);
  // The inhibitor is held until RunUpdate returns, so it spans the whole road.
  const std::unique_ptr<lf::SleepInhibitor> sleepInhibitor = lf::MakeSleepInhibitor();
  road.SetSleepInhibitor(sleepInhibitor.get());
  if (session != nullptr && !options.stateFile.empty()) {
    road.SetEmulatedStateFile(std::filesystem::absolute(options.stateFile));
  }
  const lf::ResultCode code = road.Run();
  // The history record and the JSON summary are both written from the same road and code before
  // the exit status is chosen.
  RecordInHistory(history, road, code);
  json.Write(UpdateSummary(code, road));
  return ExitStatusOf(code, road);
}

}  // namespace

int main(int argc, char** argv) {
  lf::OpenClosedStandardStreams();
  // A closed pipe (| head) ends a write with an error, never the program mid-exchange.
  std::signal(SIGPIPE, SIG_IGN);
  UpdateOptions options;
  // A status from parsing ends the program at once.
  if (const auto status = ParseUpdateOptions(argc, argv, &options)) {
    return *status;
  }
  if (options.action == UpdateAction::kHistory) {
    return PrintHistory(options.json);  // reads a file only, so it takes no lock
  }
  if (!options.replayLog.empty()) {
    return ReplayUpdate(options);  // touches nothing real, so it takes no lock
  }
  // The output is redirected only for an update. --list prints its own JSON straight to standard
  // output, which redirection would send to standard error.
  JsonOutput json(options.json && options.action == UpdateAction::kUpdate);
  std::string whyNot;
  lf::UpdateLock::Refusal refusal = lf::UpdateLock::Refusal::kNone;
  // Every action from here on, the rehearsal and --list included, runs only while this lock is
  // held. A busy lock and a failure to take it exit with different statuses.
  const auto lock = lf::UpdateLock::TryAcquire(&whyNot, &refusal);
  if (lock == nullptr) {
    std::fprintf(stderr, "%s\n", lf::EscapeControls(whyNot).c_str());
    json.Write(EarlySummary(lf::kErrFailed, whyNot));
    return refusal == lf::UpdateLock::Refusal::kBusy ? kExitLocked : kExitLockFailed;
  }
  if (options.rehearse) {
    return RunRehearsal(options, json);
  }
  std::unique_ptr<lf::EmulatedSession> session;
  if (!options.twin.empty()) {
    // A twin takes precedence over --emulated when both are given.
    session = OpenTwin(options.twin, json);
    if (session == nullptr) {
      return kExitFailed;
    }
  } else if (options.emulated) {
    session = std::make_unique<lf::EmulatedSession>(options.stateFiles);
    // The emulated session reports a failed start through Error rather than through a null
    // pointer.
    if (!session->Error().empty()) {
      PrintNote(kTextSessionFailed, lf::EscapeControls(session->Error()));
      json.Write(EarlySummary(lf::kErrFailed, session->Error()));
      return kExitFailed;
    }
    PrintNote(kTextEmulated);
    for (const auto& stateFile : options.stateFiles) {
      if (!stateFile.empty()) {
        PrintNote(kTextStateFile, lf::EscapeControls(stateFile.string()));
      }
    }
  }
  std::unique_ptr<lf::ExchangeLogging> logging;
  // Starting the exchange log may itself end the run with a status.
  if (const auto status = StartExchangeLog(options, json, &logging)) {
    return *status;
  }
  // The fleet command calls this once per chosen monitor with options naming that monitor. Every
  // update therefore shares the same session and JSON output.
  const auto updateOne = [&](const UpdateOptions& one) {
    return RunUpdate(one, session.get(), json);
  };
  // A nullopt here falls through to --list, --discard-interrupted or the single-monitor update
  // below.
  if (const auto status = RunFleetCommand(options, session.get(), json, updateOne)) {
    return *status;
  }
  switch (options.action) {
    case UpdateAction::kList:
      return PrintMonitorList(options.json);
    case UpdateAction::kDiscardInterrupted:
      return DiscardInterrupted(options.yes, stdin, lf::ExecutablePath);
    case UpdateAction::kUpdate:
    case UpdateAction::kHistory:  // answered before the lock
      break;
  }
  // Only the real bus is checked. With a session, the update runs against the session.
  if (session == nullptr && !BusHasMonitor()) {
    ReportNoMonitor();
    json.Write(EarlySummary(lf::kErrMonitorNotFound, lf::LoadText(1102)));
    return kExitNoMonitor;
  }
  const int status = RunUpdate(options, session.get(), json);
  EndExchangeLog(&logging);
  // A failure to save the emulated state only prints a note; the update's exit status is kept.
  if (session != nullptr && !session->SaveError().empty()) {
    PrintNote(kTextSessionFailed, lf::EscapeControls(session->SaveError()));
  }
  return status;
}
