// Keeping the computer awake while a monitor is written: a machine that suspends, or a
// lid that is closed, in the middle of an update cuts the monitor off halfway. A program
// holds an inhibitor from just before the update's first write until the update has ended,
// whichever way. The platform decides which service takes it (linux/dbus_sleep_inhibitor.h);
// a platform without one hands out none, and the update goes on regardless.
#pragma once

#include <memory>
#include <string>

namespace lf {

class SleepInhibitor {
 public:
  virtual ~SleepInhibitor() = default;
  // Takes the inhibitor, giving `why` as the reason the desktop may show; false when no
  // service took it. Taking it again first releases the one held.
  virtual bool Take(const std::string& why) = 0;
  // Releases what Take took; nothing when nothing is held.
  virtual void Release() = 0;
};

// The platform's inhibitor (on Linux the D-Bus one); null where the platform has none.
std::unique_ptr<SleepInhibitor> MakeSleepInhibitor();

// Holds the inhibitor for the scope's life; a null inhibitor holds nothing.
class SleepInhibition {
 public:
  SleepInhibition(SleepInhibitor* inhibitor, const std::string& why) : inhibitor_(inhibitor) {
    if (inhibitor_ != nullptr) {
      inhibitor_->Take(why);
    }
  }
  ~SleepInhibition() {
    if (inhibitor_ != nullptr) {
      inhibitor_->Release();
    }
  }
  SleepInhibition(const SleepInhibition&) = delete;
  SleepInhibition& operator=(const SleepInhibition&) = delete;

 private:
  SleepInhibitor* inhibitor_;
};

}  // namespace lf
