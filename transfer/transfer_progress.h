// The progress function of the update: it keeps the process-wide step counter and moves
// the main window's progress bar to it. The record's owner is the window, seen through the
// ProgressDisplay interface.
#pragma once

#include "protocol/progress.h"

namespace lf {

// What the update needs of the window whose progress bar moves. SetProgressPosition is
// called on the update worker thread for every step; it must not wait for the window.
class ProgressDisplay {
 public:
  virtual void SetProgressPosition(int position) = 0;
  virtual ~ProgressDisplay() = default;
};

// Makes a record whose owner is display (may be null: the counter still moves).
ProgressRecord MakeProgressRecord(ProgressDisplay* display);

// The progress function: adds the record's amount to the step counter (subtracts it when
// the direction is not 1) and shows the counter on the record's owner.
void UpdateProgress(ProgressRecord* record);

// The step counter; it starts at 0 with the program and the engine never resets it.
int ProgressCounter();
void SetProgressCounter(int value);

}  // namespace lf
