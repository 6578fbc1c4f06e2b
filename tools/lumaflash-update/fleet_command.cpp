#include "tools/lumaflash-update/fleet_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/check_command.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/file_folder.h"
#include "tools/lumaflash-update/monitor_choice.h"
#include "tools/lumaflash-update/update_output.h"
#include "tools/lumaflash-update/update_preflight.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextOtherModel = 1509;
constexpr std::uint16_t kTextResultLine = 1510;
constexpr std::uint16_t kTextUpdated = 1511;
constexpr std::uint16_t kTextUpToDate = 1512;
constexpr std::uint16_t kTextFailedWith = 1513;
constexpr std::uint16_t kTextSkipped = 1514;
constexpr std::uint16_t kTextOtherRecorded = 1515;
constexpr std::uint16_t kTextSummary = 1516;
constexpr std::uint16_t kTextWouldUpdate = 1517;

std::string Label(const ListedMonitor& m) {
  return EscapeControls(m.model) + " (S/N:" + EscapeControls(m.serial) + ")";
}

nlohmann::json MonitorSummary(const ListedMonitor& m, int status, const std::string& message) {
  nlohmann::json summary = EarlySummary(status == kExitOk ? kResultOk : kErrFailed, message);
  summary["already_applied"] = status == kExitAlreadyApplied;
  summary["monitor"] = {{"model", m.model}, {"serial", m.serial}};
  summary["version_before"] = m.version;
  summary["exit_status"] = status;
  return summary;
}

// The serial number of the monitor whose interrupted update is recorded where the record
// lives now; empty when none is (or it cannot be read).
std::string RecordedSerial() {
  if (!BackupFileExists(ExecutablePath)) {
    return {};
  }
  BackupRecord record;
  const bool loaded = LoadBackupRecord(&record, UpdateFileStore(), ExecutablePath) == kResultOk;
  ReleaseUpdateFiles();
  return loaded ? record.serial : std::string();
}

// The serial number of an interrupted update recorded where this monitor's record lives
// and made on another monitor; empty when there is none.
std::string OtherMonitorRecorded(const ListedMonitor& m) {
  const std::string recorded = RecordedSerial();
  return recorded != m.serial ? recorded : std::string();
}

// An update of the monitor with --serial whose own interrupted update is recorded: the road
// resumes it as a plain run does, also while the monitor still runs its loader (and so is
// not listed with its serial number).
bool ResumesRecordedUpdate(const UpdateOptions& options, EmulatedSession* session) {
  if (options.fleet.check || options.fleet.all || options.fleet.serial.empty()) {
    return false;
  }
  if (session != nullptr && !session->UseBackupFolderOf(options.fleet.serial)) {
    return false;
  }
  return RecordedSerial() == options.fleet.serial;
}

// What one monitor of the command ended with, for the closing summary.
struct Outcome {
  ListedMonitor monitor;
  int status = kExitOk;
  bool skipped = false;
};

class FleetRun {
 public:
  FleetRun(const UpdateOptions& options, EmulatedSession* session, JsonOutput& json,
           const UpdateOne& updateOne)
      : options_(options), session_(session), json_(json), updateOne_(updateOne) {}

  Outcome RunOn(const ListedMonitor& m) {
    if (session_ != nullptr) {
      session_->UseBackupFolderOf(m.serial);
    }
    std::filesystem::path file = options_.file;
    if (!options_.fleet.fromDir.empty()) {
      const FolderPick pick = PickFromFolder(options_.fleet.fromDir, m);
      if (pick.exitStatus != kExitOk) {
        std::fprintf(stderr, "%s\n", EscapeControls(pick.message).c_str());
        json_.Write(MonitorSummary(m, pick.exitStatus, pick.message));
        return {m, pick.exitStatus};
      }
      file = pick.file;
      if (options_.fleet.check) {
        json_.Write(PreflightSummary(pick.preflight, file));
        return {m, ReportPreflight(pick.preflight, file)};
      }
    } else if (options_.fleet.check || options_.fleet.all) {
      const Preflight preflight = PreflightFile(m, file);
      if (options_.fleet.check) {
        json_.Write(PreflightSummary(preflight, file));
        return {m, ReportPreflight(preflight, file)};
      }
      if (preflight.code == kErrModelMismatch) {
        // --all updates the monitors the file is for; another model's is left as it is.
        std::printf("%s\n", FormatText(LoadText(kTextOtherModel), {Label(m)}).c_str());
        return {m, kExitOk, true};
      }
    }
    if (const std::string other = OtherMonitorRecorded(m); !other.empty()) {
      const std::string message =
          FormatText(LoadText(kTextOtherRecorded), {std::string_view(EscapeControls(other))});
      std::fprintf(stderr, "%s\n", message.c_str());
      json_.Write(MonitorSummary(m, kExitFailed, message));
      return {m, kExitFailed};
    }
    UpdateOptions one = options_;
    one.file = file;
    one.fleet.chosenModel = m.model;
    one.fleet.serial = m.serial;
    return {m, updateOne_(one)};
  }

  void Summarise(const std::vector<Outcome>& outcomes) const {
    std::printf("%s\n", LoadText(kTextSummary).c_str());
    for (const Outcome& o : outcomes) {
      std::string what;
      if (o.skipped) {
        what = LoadText(kTextSkipped);
      } else if (o.status == kExitOk) {
        what = LoadText(options_.fleet.check ? kTextWouldUpdate : kTextUpdated);
      } else if (o.status == kExitAlreadyApplied) {
        what = LoadText(kTextUpToDate);
      } else {
        what = FormatText(LoadText(kTextFailedWith), {std::int64_t{o.status}});
      }
      std::printf("  %s\n", FormatText(LoadText(kTextResultLine),
                                       {std::string_view(Label(o.monitor)), std::string_view(what)})
                                .c_str());
    }
  }

 private:
  const UpdateOptions& options_;
  EmulatedSession* session_;
  JsonOutput& json_;
  const UpdateOne& updateOne_;
};

// The status of the whole command: the first failure; else 0 when any monitor was (or
// would be) updated; else 6 when every one already had its firmware.
int CombinedStatus(const std::vector<Outcome>& outcomes) {
  bool anyUpdated = false;
  for (const Outcome& o : outcomes) {
    if (o.status != kExitOk && o.status != kExitAlreadyApplied) {
      return o.status;
    }
    anyUpdated = anyUpdated || (o.status == kExitOk && !o.skipped);
  }
  return anyUpdated || outcomes.empty() ? kExitOk : kExitAlreadyApplied;
}

bool PlainUpdate(const UpdateOptions& options) {
  return !options.fleet.check && !options.fleet.all && options.fleet.serial.empty() &&
         options.fleet.fromDir.empty();
}

// A plain update or --discard-interrupted with several monitors connected: refused unless
// an interrupted update is recorded, which names its own monitor.
std::optional<int> RefuseWhenSeveral(EmulatedSession* session, JsonOutput& json) {
  if (session != nullptr && session->MonitorCount() == 1) {
    return std::nullopt;
  }
  const std::vector<ListedMonitor> monitors = NormalMonitors();
  if (monitors.size() < 2 || (session == nullptr && BackupFileExists(ExecutablePath))) {
    return std::nullopt;
  }
  std::string message;
  const int status = RefuseToGuess(monitors, &message);
  json.Write(EarlySummary(kErrSeveralMonitors, message));
  return status;
}

}  // namespace

std::optional<int> RunFleetCommand(const UpdateOptions& options, EmulatedSession* session,
                                   JsonOutput& json, const UpdateOne& updateOne) {
  if (options.action == UpdateAction::kList) {
    return std::nullopt;
  }
  if (options.action == UpdateAction::kDiscardInterrupted || PlainUpdate(options)) {
    if (!options.fleet.serial.empty()) {
      if (session != nullptr && !session->UseBackupFolderOf(options.fleet.serial)) {
        return ChooseMonitors(options.fleet.serial, false).exitStatus;
      }
      return std::nullopt;
    }
    return RefuseWhenSeveral(session, json);
  }
  if (ResumesRecordedUpdate(options, session)) {
    return std::nullopt;
  }
  const MonitorChoice choice = ChooseMonitors(options.fleet.serial, options.fleet.all);
  if (choice.exitStatus) {
    json.Write(EarlySummary(
        *choice.exitStatus == kExitNoMonitor ? kErrMonitorNotFound : kErrSeveralMonitors,
        choice.message));
    return choice.exitStatus;
  }
  const bool several = options.fleet.all;
  if (several) {
    json.BeginList();
  }
  FleetRun run(options, session, json, updateOne);
  std::vector<Outcome> outcomes;
  for (const ListedMonitor& m : choice.monitors) {
    outcomes.push_back(run.RunOn(m));
    if (outcomes.back().status == kExitInterrupted) {
      break;  // Ctrl-C stops the whole command, not one monitor
    }
  }
  if (several) {
    run.Summarise(outcomes);
    json.EndList();
  }
  return CombinedStatus(outcomes);
}

}  // namespace lf::update_tool
