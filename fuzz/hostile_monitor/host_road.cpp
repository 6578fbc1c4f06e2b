/*
 * Drives one run of the host through the update, on the calling thread. Run first asks
 * CheckLastUpdateOnStart and on true only closes. Otherwise Start loads the backup, selects the
 * monitor, runs its handshake if it has one and captures its settings; then the update file is
 * checked unless a backup is being resumed, then come Update and Finish, and Close always runs
 * last. Road holds the state these share: the monitor identity, the backup record the bookkeeping
 * works on, and the open package. Every code goes through Checked to the setup's checker.
 */
#include "fuzz/hostile_monitor/host_road.h"

#include <string>
#include <system_error>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"
#include "discovery/monitor_identity.h"
#include "platform/clock.h"
#include "session/update_bookkeeping.h"
#include "tools/lumaflash-update/monitor_selection.h"
#include "transfer/engine_context.h"
#include "transfer/transfer_procedure.h"
#include "transfer/transfer_progress.h"
#include "updatefile/backup_record.h"
#include "updatefile/file_check.h"
#include "updatefile/update_store.h"

namespace lf::fuzz {

namespace {

// The main window starts a failed update again silently this many times.
constexpr int kUpdateRestarts = 3;
// How long the user may take to power-cycle the monitor, looked for once a second.
constexpr std::int64_t kPowerCycleWaitMs = 60000;
constexpr std::int64_t kPowerCycleStepMs = 1000;

class NoWindow : public BookkeepingWindow {
 public:
  void SetProgressRange(int, int) override {}
};

class Road {
 public:
  explicit Road(const RoadSetup& setup)
      : setup_(setup), bookkeeping_(monitor_, backup_, setup.program) {
    // The engine context is replaced with a fresh one at every start, so nothing from an earlier
    // run of the program carries over.
    GetEngineContext() = EngineContext{};
    GetEngineContext().executablePath = setup.program;
    SetProgressCounter(0);
  }

  ResultCode Run() {
    std::string finished;
    if (bookkeeping_.CheckLastUpdateOnStart(&finished)) {
      Close();
      return kResultOk;
    }
    ResultCode code = Checked(Start());
    if (code == kResultOk && !Resuming()) {
      code = Checked(CheckUpdateFile(UpdateFileStore(), setup_.package, monitor_.GetModelName(),
                                     monitor_.GetVersionDigits(0), &package_));
    }
    if (code == kResultOk) {
      code = Checked(Finish(Update()));
    }
    Close();
    return code;
  }

 private:
  ResultCode Checked(ResultCode code) {
    setup_.check(code);
    return code;
  }

  // A backup at stage 100 counts as nothing left to resume, so the update file is checked as for a
  // new update.
  bool Resuming() const { return bookkeeping_.resume() && backup_.stage != 100; }

  ResultCode Start() {
    NoWindow window;
    ResultCode code = Checked(bookkeeping_.LoadBackupOnStart(window));
    if (code != kResultOk) {
      return code;
    }
    code = Checked(update_tool::SelectMonitor(monitor_).code);
    if (code == kResultOk && monitor_.HasHandshake()) {
      code = Checked(monitor_.RunHandshake());
    }
    if (code == kResultOk) {
      code = Checked(bookkeeping_.CaptureMonitorSettings());
    }
    return code;
  }

  ResultCode Update() {
    ResultCode result = kErrFailed;
    // Up to kUpdateRestarts + 1 attempts, which is 4 in all.
    for (int attempt = 0; attempt <= kUpdateRestarts; ++attempt) {
      ProgressRecord record;
      result = Checked(RunUpdate(monitor_.device(), &record, package_, backup_.record));
      // The attempt may have changed the monitor's connection, so the device is taken from
      // GetCurrentUpdateDevice after every attempt.
      monitor_.SetDevice(GetCurrentUpdateDevice());
      // Read again so that the next attempt and Finish see the backup record as it is on disk now.
      Checked(ReadBackupRecord(&backup_));
      // A power-cycle request ends the retries and is left to Finish.
      if (result == kResultOk || result == kErrNeedsPowerCycle) {
        break;
      }
    }
    return result;
  }

  ResultCode Finish(ResultCode result) {
    if (result == kResultOk) {
      std::error_code ignored;
      // An error while removing the backup is ignored, because the update has already succeeded.
      std::filesystem::remove(backup_.path, ignored);
      return kResultOk;
    }
    if (result != kErrNeedsPowerCycle) {
      return result;
    }
    setup_.powerCycle();
    // Taken from the identity cache, which keeps the texts after the power cycle deletes the
    // device object.
    const std::string model = monitor_.GetModelName();
    const std::string serial = monitor_.GetSerialNumber();
    // 61 looks in all, at 0, 1000, and so on up to 60000 ms of waiting.
    for (std::int64_t waited = 0; waited <= kPowerCycleWaitMs; waited += kPowerCycleStepMs) {
      // Exactly one match is needed; no match or several keep the loop waiting.
      if (FindMonitorByIdentity(model, serial) == 1) {
        std::string version;
        return bookkeeping_.VerifyUpdatedMonitor(&version) ? kResultOk : result;
      }
      SleepMs(kPowerCycleStepMs);
    }
    return result;
  }

  void Close() {
    // Runs on every way out of Run, failures included, and removes every listed device.
    bookkeeping_.RestoreOnCancel();
    ReleaseUpdateFiles();
    RemoveDevices(kClassAll);
  }

  const RoadSetup& setup_;
  MonitorIdentity monitor_;
  BackupRecord backup_;
  UpdateBookkeeping bookkeeping_;
  FileHandle package_{};
};

}  // namespace

ResultCode RunHostRoad(const RoadSetup& setup) {
  return Road(setup).Run();
}

}  // namespace lf::fuzz
