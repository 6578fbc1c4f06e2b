// One update per user at a time, whichever program runs it (the window or the console
// tool): an exclusive lock on a per-user file, held for the whole run. The kernel drops
// the lock when its holder ends for any reason, so a crashed run never blocks the next.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace lf {

class UpdateLock {
 public:
  // The lock, or null with the reason in `whyNot` (may be null): another update is
  // running, or the lock file cannot be made (its path and the system's reason).
  static std::unique_ptr<UpdateLock> TryAcquire(std::string* whyNot);

  // $XDG_RUNTIME_DIR/lumaflash-update.lock when that folder is set (absolute) and exists,
  // else lumaflash-update.lock in the user's state folder, the one the backup record uses
  // ($XDG_STATE_HOME/lumaflash or ~/.local/state/lumaflash).
  static std::filesystem::path LockFilePath();

  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  explicit UpdateLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace lf
