/*
 * Keeps one process-wide step counter; UpdateProgress adds each record's signed amount to it and
 * shows the new total on the record's owner, if there is one.
 */
#include "transfer/transfer_progress.h"

#include <atomic>

namespace lf {

namespace {

std::atomic<int> g_stepCounter{0};

}  // namespace

ProgressRecord MakeProgressRecord(ProgressDisplay* display) {
  ProgressRecord record;
  record.owner = display;
  return record;
}

void UpdateProgress(ProgressRecord* record) {
  if (record == nullptr) {
    return;
  }
  const int delta = record->direction == 1 ? record->amount : -record->amount;
  // fetch_add returns the old value, so adding delta gives this call's own total: a counter at 10
  // with amount 5 shows 15.
  const int position = g_stepCounter.fetch_add(delta, std::memory_order_relaxed) + delta;
  if (record->owner != nullptr) {
    static_cast<ProgressDisplay*>(record->owner)->SetProgressPosition(position);
  }
}

int ProgressCounter() {
  return g_stepCounter.load(std::memory_order_relaxed);
}

void SetProgressCounter(int value) {
  g_stepCounter.store(value, std::memory_order_relaxed);
}

}  // namespace lf
