/*
 * Builds an emulated HID bus with one emulated monitor per state file, loads each saved state into
 * its monitor and gives each a backup-record folder, then installs the fast clock, the bus and the
 * backup folder in place of the real ones; the destructor undoes this in reverse. States go back
 * to disk through a listener on each monitor that encodes the state and writes it atomically under
 * saveMutex_, skipping bytes equal to the last ones written. A background thread and the
 * backup-save hook ask for written states; both exist only when some monitor has a state file.
 */
#include "session/emulated_session.h"

#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/hid/hid_bus.h"
#include "sim/monitor_state.h"
#include "updatefile/atomic_file.h"
#include "updatefile/backup_path.h"
#include "updatefile/backup_record.h"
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
  // mkdtemp fills in the XXXXXX of pattern in place and creates the folder with owner-only
  // permissions, so the returned path is the filled-in pattern.
  return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                            : std::filesystem::path();
}

// The folder of the backup record that belongs to `stateFile`: in the user's own state
// folder, never beside the state file (a folder others may write, such as /tmp, would let
// them plant a record), one per state file, named after the file and a hash of its full
// path. Empty when the user has no state folder.
std::filesystem::path RecordFolderFor(const std::filesystem::path& stateFile) {
  const std::string state = UserStateFolder();
  if (state.empty()) {
    return {};
  }
  std::error_code ignored;
  // The path is made absolute and normalized before hashing, so two spellings of one file lead to
  // one folder.
  const std::string full =
      std::filesystem::absolute(stateFile, ignored).lexically_normal().string();
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : full) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  std::string name = stateFile.filename().string().substr(0, 64);
  for (char& c : name) {
    // Any character other than letters, digits, '.' and '-' becomes '_': "my state.bin" gives
    // "my_state.bin".
    c = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ? c : '_';
  }
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
  return std::filesystem::path(state) / "emulated" / (name + suffix);
}

}  // namespace

std::filesystem::path EmulatedSession::RecordFolder(const std::filesystem::path& stateFile) {
  return RecordFolderFor(stateFile);
}

sim::MonitorConfig EmulatedSession::DemoMonitorConfig() {
  sim::MonitorConfig config;
  config.blockSize = 512;
  config.blockCount = 1024;
  return config;
}

std::string EmulatedSession::DemoSerial(std::size_t index) {
  char serial[16];
  // The number wraps at 10000: index 0 gives "20260001", index 9998 gives "20269999" and index
  // 9999 gives "20260000".
  std::snprintf(serial, sizeof serial, "2026%04zu", (index + 1) % 10000);
  return serial;
}

EmulatedSession::EmulatedSession(std::filesystem::path stateFile, std::int64_t speed)
    : EmulatedSession(std::vector<std::filesystem::path>{std::move(stateFile)}, speed) {}

EmulatedSession::EmulatedSession(std::vector<std::filesystem::path> stateFiles, std::int64_t speed)
    : EmulatedSession(std::move(stateFiles), speed, std::nullopt) {}

EmulatedSession::EmulatedSession(const sim::MonitorConfig& config, std::filesystem::path stateFile,
                                 std::int64_t speed)
    : EmulatedSession(std::vector<std::filesystem::path>{std::move(stateFile)}, speed, config) {}

EmulatedSession::EmulatedSession(std::vector<std::filesystem::path> stateFiles, std::int64_t speed,
                                 std::optional<sim::MonitorConfig> config)
    : clock_(speed), givenConfig_(std::move(config)) {
  // An empty list still yields one monitor, where an empty path means no state file.
  if (stateFiles.empty()) {
    stateFiles.emplace_back();
  }
  bool anyStateFile = false;
  for (std::size_t i = 0; i < stateFiles.size(); ++i) {
    // A failure leaves error_ set and returns before anything is installed, so installed_ stays
    // false and the destructor undoes nothing global.
    if (!AddKept(i, stateFiles[i])) {
      return;
    }
    anyStateFile = anyStateFile || !stateFiles[i].empty();
  }
  if (anyStateFile) {
    // The thread and the hook both capture this, which is why the destructor stops them before
    // anything else.
    saver_ = std::thread([this] { SaveEverySecond(); });
    SetBeforeBackupSave([this] { KeepWrittenStates(); });
  }
  backupFolder_ = kept_.front()->backupFolder;
  InstallClock(&clock_);
  hid::InstallHidBus(&bus_);
  SetBackupFolderOverride(backupFolder_.string());
  installed_ = true;
}

bool EmulatedSession::AddKept(std::size_t index, const std::filesystem::path& stateFile) {
  // Each Kept lives behind its own unique_ptr so that the reference captured by the state listener
  // below stays valid while kept_ grows.
  kept_.push_back(std::make_unique<Kept>());
  Kept& kept = *kept_.back();
  kept.index = index;
  kept.stateFile = stateFile;
  sim::MonitorState state;
  bool found = false;
  if (!LoadState(kept, &state, &found)) {
    return false;
  }
  sim::MonitorConfig config = givenConfig_.value_or(DemoMonitorConfig());
  // Only the demo config gets the per-index serial; UseBackupFolderOf and MonitorWithSerial
  // compare with DemoSerial(index), not with a given config's serial.
  if (!givenConfig_) {
    config.serial = DemoSerial(index);
  }
  kept.monitor = bus_.AddMonitor(config);
  if (found && !kept.monitor->RestoreState(state)) {
    error_ = stateFile.string() + ": the state does not fit the emulated monitor";
    return false;
  }
  if (!PlaceBackupFolder(kept)) {
    return false;
  }
  if (!stateFile.empty()) {
    kept.monitor->SetStateListener(
        [this, &kept](const sim::MonitorState& keptState) { WriteState(kept, keptState); });
    // The state is handed over at once and SaveError is checked right after, so a file that cannot
    // be written stops the session here rather than later.
    kept.monitor->KeepStateNow();
    if (const std::string failed = SaveError(); !failed.empty()) {
      error_ = failed;  // a state that cannot be kept must not look kept
      return false;
    }
  }
  return true;
}

bool EmulatedSession::PlaceBackupFolder(Kept& kept) {
  if (kept.stateFile.empty()) {
    kept.backupFolder = MakePrivateFolder();
    kept.temporaryFolder = true;
    if (kept.backupFolder.empty()) {
      error_ = "no private temporary folder can be made for the backup record";
      return false;
    }
    return true;
  }
  kept.backupFolder = RecordFolderFor(kept.stateFile);
  if (kept.backupFolder.empty()) {
    error_ = "no state folder (HOME) for the emulated monitor's backup record";
    return false;
  }
  const std::filesystem::path folder = std::filesystem::absolute(kept.stateFile).parent_path();
  for (const auto& other : kept_) {
    if (other.get() != &kept && !other->stateFile.empty() &&
        std::filesystem::absolute(other->stateFile).parent_path() == folder) {
      error_ = kept.stateFile.string() + " and " + other->stateFile.string() +
               " are in one folder: each emulated monitor's state file needs a folder of its "
               "own, where its backup record is kept";
      return false;
    }
  }
  return true;
}

EmulatedSession::~EmulatedSession() {
  if (saver_.joinable()) {
    // The hook is cleared and the saver thread stopped first, since both call into this object and
    // its Kept entries.
    SetBeforeBackupSave(nullptr);
    {
      std::lock_guard lock(saveMutex_);
      quit_ = true;
    }
    wake_.notify_all();
    saver_.join();
  }
  for (const auto& kept : kept_) {
    if (kept->monitor) {
      // Each state is handed over one last time, then the listener is dropped, because it captures
      // this and a Kept reference that die with the session.
      kept->monitor->KeepStateNow();
      kept->monitor->SetStateListener(nullptr);
    }
  }
  if (installed_) {
    // The connected-device list holds connections into this bus.
    RemoveDevices(kClassAll);
    SetBackupFolderOverride({});
    hid::InstallHidBus(nullptr);
    InstallClock(nullptr);
  }
  // Only private temporary folders are deleted; record folders in the user's state folder stay for
  // a later run.
  for (const auto& kept : kept_) {
    if (kept->temporaryFolder && !kept->backupFolder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(kept->backupFolder, ignored);
    }
  }
}

bool EmulatedSession::UseBackupFolderOf(std::string_view serial) {
  for (const auto& kept : kept_) {
    if (DemoSerial(kept->index) == serial) {
      backupFolder_ = kept->backupFolder;
      if (installed_) {
        SetBackupFolderOverride(backupFolder_.string());
      }
      return true;
    }
  }
  return false;
}

sim::EmulatedMonitor& EmulatedSession::MonitorWithSerial(std::string_view serial) {
  for (const auto& kept : kept_) {
    if (DemoSerial(kept->index) == serial) {
      return *kept->monitor;
    }
  }
  return monitor();
}

bool EmulatedSession::LoadState(Kept& kept, sim::MonitorState* state, bool* found) {
  *found = false;
  if (kept.stateFile.empty()) {
    return true;
  }
  std::error_code error;
  // A missing file starts a fresh monitor, but an error from exists itself falls through to the
  // read, which then reports the file as unreadable.
  if (!std::filesystem::exists(kept.stateFile, error) && !error) {
    return true;  // a new demo monitor; the file is written at its first save
  }
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(kept.stateFile, kMaxStateBytes, &bytes) != kResultOk) {
    error_ = kept.stateFile.string() + ": cannot be read as a state file";
    return false;
  }
  std::string reason;
  if (!sim::DecodeMonitorState(bytes, state, &reason)) {
    error_ = kept.stateFile.string() + ": " + reason;
    return false;
  }
  std::lock_guard lock(saveMutex_);
  // Remembering the loaded bytes lets the first save skip the file write when the state still
  // encodes to the same bytes.
  kept.lastWritten = bytes;
  *found = true;
  return true;
}

void EmulatedSession::WriteState(Kept& kept, const sim::MonitorState& state) {
  std::vector<std::uint8_t> bytes = sim::EncodeMonitorState(state);
  std::lock_guard lock(saveMutex_);
  // Encoding runs outside the lock, and an unchanged encoding costs no file write.
  if (bytes == kept.lastWritten) {
    return;
  }
  const ResultCode code = WriteFileAtomically(kept.stateFile, bytes);
  // On failure lastWritten keeps the old bytes, so a later save tries again.
  if (code != kResultOk) {
    saveError_ = kept.stateFile.string() + ": the state cannot be written";
    return;
  }
  kept.lastWritten = std::move(bytes);
}

void EmulatedSession::SaveState() {
  for (const auto& kept : kept_) {
    if (kept->monitor && !kept->stateFile.empty()) {
      kept->monitor->KeepStateNow();
    }
  }
}

std::string EmulatedSession::SaveError() {
  std::lock_guard lock(saveMutex_);
  return saveError_;
}

void EmulatedSession::KeepWrittenStates() {
  for (const auto& kept : kept_) {
    if (kept->monitor && !kept->stateFile.empty()) {
      kept->monitor->KeepStateIfWritten();
    }
  }
}

void EmulatedSession::SaveEverySecond() {
  std::unique_lock lock(saveMutex_);
  // wait_for returns false on each one-second timeout while quit_ is unset, and true once the
  // destructor sets it, which ends the loop.
  while (!wake_.wait_for(lock, kSaveInterval, [this] { return quit_; })) {
    // The mutex is released around the hand-over because WriteState, reached through the state
    // listener, locks saveMutex_ too.
    lock.unlock();
    KeepWrittenStates();
    lock.lock();
  }
}

}  // namespace lf
