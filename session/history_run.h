// One update as the update history records it, for both programs: begun when the user's
// update starts (its wall-clock time, the update file's name, size and SHA-256), ended once
// with what came of it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/result_codes.h"
#include "session/update_history.h"

namespace lf {

struct HistoryOutcome {
  std::string model;
  std::string serial;
  std::string versionBefore;  // display form
  std::string versionAfter;   // empty unless the new version was verified
  ResultCode result = kResultOk;
  std::string message;  // what the user was shown
  int stage = 0;        // the backup record's stage reached
};

class HistoryRun {
 public:
  // tool is the program ("lumaflash", "lumaflash-update").
  void Begin(std::string tool, bool emulated, const std::filesystem::path& file);
  bool running() const { return running_; }
  // Adds the run to the history (at path) and ends it; false with *error set when the
  // history cannot be written. Nothing when no run was begun.
  bool End(const HistoryOutcome& outcome, std::string* error,
           const std::filesystem::path& path = HistoryPath());

 private:
  bool running_ = false;
  HistoryEntry entry_;
  std::chrono::steady_clock::time_point began_;
};

}  // namespace lf
