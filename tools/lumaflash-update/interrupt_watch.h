// Ctrl-C and SIGTERM during a run of lumaflash-update. The handlers only count; the
// thread that waits for the update worker asks whether to stop, so the worker is stopped
// cooperatively at its next exchange and the backup record keeps the last finished phase.
// While a real monitor is written a first Ctrl-C only says what an interruption means; a
// second one within a few seconds stops. SIGTERM (the system stopping) stops at once.
#pragma once

#include <csignal>

namespace lf::update_tool {

class InterruptWatch {
 public:
  // askTwice: a first Ctrl-C during the writing only explains.
  explicit InterruptWatch(bool askTwice);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Asked while the worker writes the monitor: true once the update is to stop. Prints the
  // explanation after a first Ctrl-C and the notice that it stops after a second.
  bool StopWanted();
  // True once any Ctrl-C or SIGTERM came.
  bool Interrupted() const;
  // Nothing is written any more (the tool waits for the user's power cycle): from now on the
  // next Ctrl-C stops at once, and one pressed before does not count.
  void WritingEnded();

 private:
  bool askTwice_;
  int pressesSeen_ = 0;
  long long lastPressMs_ = 0;
  bool stopping_ = false;
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

}  // namespace lf::update_tool
