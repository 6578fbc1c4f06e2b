/*
 * Each report overwrites the caller's record with a direction and an amount and then hands that
 * record to the callback; a missing callback or record turns any report into a no-op.
 */
#include "protocol/progress.h"

namespace lf {

namespace {

void Report(ProgressCallback callback, ProgressRecord* record, int direction, int amount) {
  if (callback == nullptr || record == nullptr) {
    return;
  }
  record->direction = direction;
  record->amount = amount;
  callback(record);
}

}  // namespace

void ReportProgressStep(ProgressCallback callback, ProgressRecord* record) {
  Report(callback, record, 1, 1);
}

void ReportProgressSteps(ProgressCallback callback, ProgressRecord* record, int amount) {
  // Zero or negative amounts are dropped here, which ReportProgressBack does not do.
  if (amount > 0) {
    Report(callback, record, 1, amount);
  }
}

void ReportProgressBack(ProgressCallback callback, ProgressRecord* record, int amount) {
  Report(callback, record, 0, amount);
}

}  // namespace lf
