// The user's consent before anything is written to a real monitor: the warning and its two
// points (keep the power on, keep the cable in), each acknowledged at the console. The
// emulated monitor needs no consent: nothing real is at stake.
#pragma once

#include <cstdio>

namespace lf::update_tool {

// Asks a question on out and reads the answer from in: true only for "yes". The end of
// input (or a Ctrl-C while waiting) declines.
bool AskYes(std::FILE* in, std::FILE* out, const char* question);

class UpdateConfirmation {
 public:
  virtual ~UpdateConfirmation() = default;
  // True when the user agreed to start the update.
  virtual bool Confirm() = 0;
};

// Asks on the console; anything but "yes" to each point, or the end of input, declines.
class ConsoleConfirmation : public UpdateConfirmation {
 public:
  ConsoleConfirmation(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}
  bool Confirm() override;

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace lf::update_tool
