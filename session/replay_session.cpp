/*
 * Sets up what a replay changes for the whole process. The constructor makes a private folder with
 * mkdtemp, then installs it as the backup folder along with a virtual clock; the destructor undoes
 * both and deletes the folder. Each run is framed by BeginRun, which installs a new ReplayBus, and
 * EndRun, which takes the bus out and returns its difference.
 */
#include "session/replay_session.h"

#include <stdlib.h>

#include <system_error>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "session/file_digest.h"
#include "updatefile/backup_path.h"

namespace lf {

ReplaySession::ReplaySession() {
  std::error_code ignored;
  std::string pattern =
      (std::filesystem::temp_directory_path(ignored) / "lumaflash-replay-XXXXXX").string();
  // On failure nothing is installed and backupFolder_ stays empty, which tells the destructor
  // there is nothing to undo.
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "no private temporary folder can be made for the backup record";
    return;
  }
  backupFolder_ = pattern;
  InstallClock(&clock_);
  SetBackupFolderOverride(backupFolder_.string());
}

ReplaySession::~ReplaySession() {
  // The last run's bus goes first, while the backup folder still exists.
  EndRun();
  if (!backupFolder_.empty()) {
    SetBackupFolderOverride({});
    InstallClock(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(backupFolder_, ignored);
  }
}

ReplayBus& ReplaySession::BeginRun(const LoggedRun& run) {
  EndRun();
  bus_ = std::make_unique<ReplayBus>(run);
  hid::InstallHidBus(bus_.get());
  return *bus_;
}

std::optional<ReplayDifference> ReplaySession::EndRun() {
  if (bus_ == nullptr) {
    return std::nullopt;
  }
  // The connected-device list holds connections into this bus.
  RemoveDevices(kClassAll);
  hid::InstallHidBus(nullptr);
  // Steps the run never asked for become the difference only if none was found earlier.
  bus_->ExpectEnd();
  std::optional<ReplayDifference> difference = bus_->Difference();
  bus_.reset();
  return difference;
}

std::string CheckReplayFile(const std::vector<LoggedRun>& runs,
                            const std::filesystem::path& updateFile) {
  const FileDigest digest = DigestFile(updateFile);
  // An empty digest means the file could not be read.
  if (digest.sha256.empty()) {
    return updateFile.string() + ": cannot be read";
  }
  for (const LoggedRun& run : runs) {
    // Size and SHA-256 must both match for every run; the first run that differs is reported with
    // its log line.
    if (run.fileSha256 != digest.sha256 || run.fileSize != digest.size) {
      return "the log (line " + std::to_string(run.line) + ") is of the update file \"" +
             run.fileName + "\" (" + std::to_string(run.fileSize) + " bytes, SHA-256 " +
             run.fileSha256 + "), not of " + updateFile.filename().string() + " (" +
             std::to_string(digest.size) + " bytes, SHA-256 " + digest.sha256 + ")";
    }
  }
  return {};
}

}  // namespace lf
