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
  // Why no lock was taken.
  enum class Refusal {
    kNone,
    kBusy,    // another update holds it
    kFailed,  // the lock file cannot be made or locked (a link, a read-only folder...)
  };

  // The lock, or null with the reason in `whyNot` (may be null): another update is
  // running, or the lock file cannot be made (its path and the system's reason); `refusal`
  // (may be null) tells the two apart.
  static std::unique_ptr<UpdateLock> TryAcquire(std::string* whyNot, Refusal* refusal = nullptr);

  // lumaflash-update.lock in the user's private runtime folder ($XDG_RUNTIME_DIR when it
  // is absolute, this user's own and mode 0700), else lumaflash-update-<uid>.lock in the
  // user's state folder, the one the backup record uses ($XDG_STATE_HOME/lumaflash or
  // ~/.local/state/lumaflash, the home folder taken from the account database when HOME
  // is not set).
  static std::filesystem::path LockFilePath();

  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  explicit UpdateLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace lf
