#include "session/update_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/runtime_folder.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "updatefile/backup_path.h"

namespace lf {

namespace {

constexpr const char* kLockFileName = "lumaflash-update.lock";
constexpr std::uint16_t kTextAnotherUpdateRunning = 1100;
constexpr std::uint16_t kTextLockFailed = 1101;

std::string LockFailure(const std::filesystem::path& path, const std::string& why) {
  return FormatText(LoadText(kTextLockFailed),
                    {std::string_view(path.string()), std::string_view(why)});
}

std::string LockFailure(const std::filesystem::path& path, int error) {
  return LockFailure(path, std::string(std::strerror(error)));
}

}  // namespace

std::filesystem::path UpdateLock::LockFilePath() {
  const std::string runtime = PrivateRuntimeFolder();
  if (!runtime.empty()) {
    return std::filesystem::path(runtime) / kLockFileName;
  }
  // The state folder may be shared by several accounts (one HOME for root and a user).
  const std::string state = UserStateFolder();
  return state.empty() ? std::filesystem::path()
                       : std::filesystem::path(state) /
                             ("lumaflash-update-" + std::to_string(::getuid()) + ".lock");
}

std::unique_ptr<UpdateLock> UpdateLock::TryAcquire(std::string* whyNot, Refusal* refusal) {
  std::string ignoredReason;
  std::string& reason = whyNot != nullptr ? *whyNot : ignoredReason;
  Refusal ignoredRefusal = Refusal::kNone;
  Refusal& kind = refusal != nullptr ? *refusal : ignoredRefusal;
  reason.clear();
  kind = Refusal::kFailed;
  const std::filesystem::path path = LockFilePath();
  if (path.empty()) {
    reason = LockFailure(kLockFileName, ENOENT);
    return nullptr;
  }
  // The state folder is made readable by its owner alone: it holds the backup record and
  // the update history.
  std::string folderReason;
  if (!CreateBackupFolder(path.string(), &folderReason)) {
    reason = LockFailure(path, folderReason);
    return nullptr;
  }
  // Never through a symbolic link: the lock file is the user's own.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    reason = LockFailure(path, errno);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    kind = error == EWOULDBLOCK ? Refusal::kBusy : Refusal::kFailed;
    reason = error == EWOULDBLOCK ? LoadText(kTextAnotherUpdateRunning) : LockFailure(path, error);
    return nullptr;
  }
  kind = Refusal::kNone;
  return std::unique_ptr<UpdateLock>(new UpdateLock(fd));
}

UpdateLock::~UpdateLock() {
  close(fd_);
}

}  // namespace lf
