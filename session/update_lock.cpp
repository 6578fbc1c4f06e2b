#include "session/update_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "updatefile/backup_path.h"

namespace lf {

namespace {

constexpr const char* kLockFileName = "lumaflash-update.lock";
constexpr std::uint16_t kTextAnotherUpdateRunning = 1100;
constexpr std::uint16_t kTextLockFailed = 1101;

// An environment folder that may be used: set, absolute.
std::filesystem::path FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  return value;
}

std::string Refusal(const std::filesystem::path& path, int error) {
  return FormatText(LoadText(kTextLockFailed),
                    {std::string_view(path.string()), std::string_view(std::strerror(error))});
}

}  // namespace

std::filesystem::path UpdateLock::LockFilePath() {
  const std::filesystem::path runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
  std::error_code ignored;
  if (!runtime.empty() && std::filesystem::is_directory(runtime, ignored)) {
    return runtime / kLockFileName;
  }
  const std::string state = BackupStateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  return state.empty() ? std::filesystem::path() : std::filesystem::path(state) / kLockFileName;
}

std::unique_ptr<UpdateLock> UpdateLock::TryAcquire(std::string* whyNot) {
  std::string ignoredReason;
  std::string& reason = whyNot != nullptr ? *whyNot : ignoredReason;
  reason.clear();
  const std::filesystem::path path = LockFilePath();
  if (path.empty()) {
    reason = Refusal(kLockFileName, ENOENT);
    return nullptr;
  }
  // The state folder also holds the update history: its missing folders are the user's
  // alone (0700).
  std::string notMade;
  if (!CreateBackupFolder(path.string(), &notMade)) {
    reason = Refusal(path, errno);
    return nullptr;
  }
  // Never through a symbolic link: the lock file is the user's own.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    reason = Refusal(path, errno);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    reason = error == EWOULDBLOCK ? LoadText(kTextAnotherUpdateRunning) : Refusal(path, error);
    return nullptr;
  }
  return std::unique_ptr<UpdateLock>(new UpdateLock(fd));
}

UpdateLock::~UpdateLock() {
  close(fd_);
}

}  // namespace lf
