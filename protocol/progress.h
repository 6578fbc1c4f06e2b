// How long-running commands move the progress bar: the caller hands over a callback and a
// record, and each step forward is announced by setting the record to one step forward and
// calling the callback with it.
#pragma once

namespace lf {

struct ProgressRecord {
  void* owner = nullptr;  // the window whose progress bar moves
  int direction = 0;      // 1 forward, any other value backward
  int amount = 0;         // number of steps
};

using ProgressCallback = void (*)(ProgressRecord* record);

// Sets the record to one step forward and calls the callback. Nothing happens when either
// is missing.
void ReportProgressStep(ProgressCallback callback, ProgressRecord* record);

// Announces amount steps forward at once; nothing for an amount of 0.
void ReportProgressSteps(ProgressCallback callback, ProgressRecord* record, int amount);

// Announces amount steps backward at once (the record's direction 0).
void ReportProgressBack(ProgressCallback callback, ProgressRecord* record, int amount);

}  // namespace lf
