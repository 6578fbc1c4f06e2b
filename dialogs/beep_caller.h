// The beep signal as the dialogs play it: the platform's beep unless a test puts a
// counter in its place.
#pragma once

#include <functional>
#include <utility>

#include "platform/beep.h"

namespace lf {

class BeepCaller {
 public:
  void SetBeepFunction(std::function<void()> beep) { beep_ = std::move(beep); }

 protected:
  void Beep() const {
    if (beep_)
      beep_();
  }

 private:
  std::function<void()> beep_ = PlayBeepSignal;
};

}  // namespace lf
