#include "session/emulated_session.h"

#include <stdlib.h>

#include <chrono>
#include <system_error>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/hid/hid_bus.h"
#include "sim/monitor_state.h"
#include "updatefile/atomic_file.h"
#include "updatefile/backup_path.h"
#include "updatefile/whole_file.h"

namespace lf {

namespace {

constexpr auto kSaveInterval = std::chrono::seconds(1);
// The demo monitor's flash (512 KiB of blocks, two loader targets of 1 MiB) and a little more.
constexpr std::uintmax_t kMaxStateBytes = 4u << 20;

// A folder only this user can read, for the backup record of a session without a state
// file; empty when none can be made.
std::filesystem::path MakePrivateFolder() {
  std::error_code ignored;
  std::string pattern =
      (std::filesystem::temp_directory_path(ignored) / "lumaflash-emulated-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                            : std::filesystem::path();
}

}  // namespace

sim::MonitorConfig EmulatedSession::DemoMonitorConfig() {
  sim::MonitorConfig config;
  config.blockSize = 512;
  config.blockCount = 1024;
  return config;
}

EmulatedSession::EmulatedSession(std::filesystem::path stateFile, std::int64_t speed)
    : clock_(speed), stateFile_(std::move(stateFile)) {
  sim::MonitorState state;
  bool found = false;
  if (!LoadState(&state, &found)) {
    return;
  }
  monitor_ = bus_.AddMonitor(DemoMonitorConfig());
  if (found && !monitor_->RestoreState(state)) {
    error_ = stateFile_.string() + ": the state does not fit the emulated monitor";
    return;
  }
  if (stateFile_.empty()) {
    backupFolder_ = MakePrivateFolder();
    temporaryFolder_ = true;
    if (backupFolder_.empty()) {
      error_ = "no private temporary folder can be made for the backup record";
      return;
    }
  } else {
    backupFolder_ = std::filesystem::absolute(stateFile_).parent_path();
    monitor_->SetStateListener([this](const sim::MonitorState& kept) { WriteState(kept); });
    monitor_->KeepStateNow();
    if (const std::string failed = SaveError(); !failed.empty()) {
      error_ = failed;  // a state that cannot be kept must not look kept
      return;
    }
    saver_ = std::thread([this] { SaveEverySecond(); });
  }
  InstallClock(&clock_);
  hid::InstallHidBus(&bus_);
  SetBackupFolderOverride(backupFolder_.string());
  installed_ = true;
}

EmulatedSession::~EmulatedSession() {
  if (saver_.joinable()) {
    {
      std::lock_guard lock(saveMutex_);
      quit_ = true;
    }
    wake_.notify_all();
    saver_.join();
  }
  if (monitor_) {
    monitor_->KeepStateNow();
    monitor_->SetStateListener(nullptr);
  }
  if (installed_) {
    // The connected-device list holds connections into this bus.
    RemoveDevices(kClassAll);
    SetBackupFolderOverride({});
    hid::InstallHidBus(nullptr);
    InstallClock(nullptr);
  }
  if (temporaryFolder_ && !backupFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(backupFolder_, ignored);
  }
}

bool EmulatedSession::LoadState(sim::MonitorState* state, bool* found) {
  *found = false;
  if (stateFile_.empty()) {
    return true;
  }
  std::error_code error;
  if (!std::filesystem::exists(stateFile_, error) && !error) {
    return true;  // a new demo monitor; the file is written at its first save
  }
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(stateFile_, kMaxStateBytes, &bytes) != kResultOk) {
    error_ = stateFile_.string() + ": cannot be read as a state file";
    return false;
  }
  std::string reason;
  if (!sim::DecodeMonitorState(bytes, state, &reason)) {
    error_ = stateFile_.string() + ": " + reason;
    return false;
  }
  std::lock_guard lock(saveMutex_);
  lastWritten_ = bytes;
  *found = true;
  return true;
}

void EmulatedSession::WriteState(const sim::MonitorState& state) {
  std::vector<std::uint8_t> bytes = sim::EncodeMonitorState(state);
  std::lock_guard lock(saveMutex_);
  if (bytes == lastWritten_) {
    return;
  }
  const ResultCode code = WriteFileAtomically(stateFile_, bytes);
  if (code != kResultOk) {
    saveError_ = stateFile_.string() + ": the state cannot be written";
    return;
  }
  lastWritten_ = std::move(bytes);
}

void EmulatedSession::SaveState() {
  if (monitor_ && !stateFile_.empty()) {
    monitor_->KeepStateNow();
  }
}

std::string EmulatedSession::SaveError() {
  std::lock_guard lock(saveMutex_);
  return saveError_;
}

void EmulatedSession::SaveEverySecond() {
  std::unique_lock lock(saveMutex_);
  while (!wake_.wait_for(lock, kSaveInterval, [this] { return quit_; })) {
    lock.unlock();
    monitor_->KeepStateNow();
    lock.lock();
  }
}

}  // namespace lf
