// The road of one update as the main window walks it, without the window: the backup
// file's completion check and resume, the selection of the one monitor, the handshake, the
// capture of its settings, the file check, the transfer with its silent restarts, the
// power cycle when the monitor needs one, and the closing that restores what a run that
// did not update changed. Each worker runs on its own thread while this one waits for it.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>

#include "discovery/monitor_identity.h"
#include "platform/sleep_inhibitor.h"
#include "session/result_detail.h"
#include "session/update_bookkeeping.h"
#include "tools/lumaflash-update/interrupt_watch.h"
#include "tools/lumaflash-update/power_cycle.h"
#include "tools/lumaflash-update/update_confirmation.h"
#include "tools/lumaflash-update/update_output.h"
#include "transfer/update_thread.h"
#include "updatefile/backup_record.h"
#include "updatefile/file_check_thread.h"

namespace lf::update_tool {

class UpdateRoad : public FileCheckOwner, public UpdateOwner, public BookkeepingWindow {
 public:
  // powerCycle stands for the user when the monitor must be power-cycled. The backup file
  // lives beside the program that executablePath names. The engine's process-wide record
  // starts afresh, as at the start of the program.
  UpdateRoad(std::filesystem::path file, PowerCycle& powerCycle,
             ExecutablePathSource executablePath = ExecutablePath);

  // Walks the whole road and closes; 0 when the monitor runs the new firmware (or a
  // finished update was recognised), else the code that ended it, already reported.
  ResultCode Run();

  // Asks for the user's consent before the transfer starts; without one (the emulated
  // monitor) the transfer starts at once. A declined update changes nothing on the monitor.
  void SetConfirmation(UpdateConfirmation* confirmation) { confirmation_ = confirmation; }
  // The monitor to update by its model and serial number, when several are connected (both
  // empty: the only one). A recorded interrupted update names its own monitor instead.
  void ChooseMonitor(const std::string& model, const std::string& serial) {
    if (!model.empty() && !serial.empty()) {  // a text set, even empty, is never read again
      monitor_.SetModelName(model);
      monitor_.SetSerialNumber(serial);
    }
  }
  // Ctrl-C and SIGTERM: asked while the worker writes, and before the transfer starts.
  void SetInterruptWatch(InterruptWatch* interrupts) { interrupts_ = interrupts; }
  // Keeps the computer from sleeping while the monitor is written; null: nothing is held.
  void SetSleepInhibitor(SleepInhibitor* inhibitor) { sleepInhibitor_ = inhibitor; }
  // The emulated monitor's state file, which the record belongs to: the hints that name
  // --discard-interrupted name it too, as that command needs it to find the record.
  void SetEmulatedStateFile(std::filesystem::path stateFile) { stateFile_ = std::move(stateFile); }

  // How the run ended, for the exit status and the JSON summary.
  bool interrupted() const { return interrupted_; }
  bool declined() const { return declined_; }
  const BackupRecord& backup() const { return backup_; }
  const std::filesystem::path& file() const { return file_; }
  const std::string& model() const { return model_; }
  const std::string& serial() const { return serial_; }
  // The version in display form before the update and once it is verified (else empty).
  const std::string& versionBefore() const { return versionBefore_; }
  const std::string& versionAfter() const { return versionAfter_; }

  // FileCheckOwner
  std::string MonitorModelName() override { return monitor_.GetModelName(); }
  std::string MonitorVersionText() override { return monitor_.GetVersionDigits(0); }
  void SetFileResult(ResultCode result) override { fileResult_ = result; }
  void SetUpdateFile(FileHandle package) override { updateFile_ = package; }
  void SetFileFindings(FileFindings findings) override { fileFindings_ = std::move(findings); }

  // UpdateOwner
  CHidDevice* UpdateDevice() override { return monitor_.device(); }
  FileHandle UpdateFile() override { return updateFile_; }
  FileHandle UpdateBackupRecord() override { return backup_.record; }
  void SetUpdateResult(ResultCode result) override { updateResult_ = result; }
  void SetProgressPosition(int position) override { progress_.store(position); }

  // BookkeepingWindow
  void SetProgressRange(int low, int high) override;

 private:
  ResultCode Start();
  ResultCode SelectAndCapture();
  bool ResumeReady() const;
  void ShowMonitorTexts();
  ResultCode CheckFile();
  ResultCode RunUpdateWorker();
  ResultCode Update();
  // Before a silent restart: the monitor found again by its identity (the list may have
  // deleted the object the failed attempt held); waits a little for a monitor that dropped.
  ResultCode FindMonitorAgain();
  bool StopWanted();
  ResultCode Finish(ResultCode updateResult);
  // "Complete", and then what stayed of the backup file when it could not be deleted.
  void PrintComplete(const std::string& displayVersion);
  // "stopped, run again or give up" and "give up instead", with --emulated=STATE_FILE when
  // the record is an emulated monitor's.
  void PrintStopped() const;
  void PrintDiscardHint() const;
  void Close();
  void Report(ResultCode code);
  ResultDetailContext DetailContext();

  std::filesystem::path file_;
  std::filesystem::path stateFile_;
  PowerCycle& powerCycle_;
  UpdateConfirmation* confirmation_ = nullptr;
  MonitorIdentity monitor_;
  BackupRecord backup_;
  UpdateBookkeeping bookkeeping_;
  FileHandle updateFile_{};
  ResultCode fileResult_ = MakeFailure(0);
  FileFindings fileFindings_;
  ResultCode updateResult_ = MakeFailure(0);
  bool messageShown_ = false;
  bool recordUnreadable_ = false;  // a backup record was found and could not be loaded
  bool declined_ = false;
  bool interrupted_ = false;
  InterruptWatch* interrupts_ = nullptr;
  SleepInhibitor* sleepInhibitor_ = nullptr;
  std::string model_;
  std::string serial_;
  std::string versionBefore_;
  std::string versionAfter_;
  std::atomic<int> progress_{0};
  ProgressLine progressLine_;
};

}  // namespace lf::update_tool
