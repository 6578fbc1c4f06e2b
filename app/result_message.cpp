/*
 * Maps a result code to the message the window shows for it. A fixed table is searched in order,
 * and one fallback message covers every code that has no row.
 */
#include "app/result_message.h"

#include <array>

namespace lf {

namespace {

struct MessageRow {
  ResultCode code;
  ResultMessage message;
};

// Several codes may share one message: the not-found and model-mismatch rows are identical. If a
// code were listed twice, the first row would win, because the search stops at the first match.
constexpr std::array kMessageRows = {
    MessageRow{kErrNotFound, {552, MessageArgs::kNone, {}, MessageIcon::kStop}},
    MessageRow{kErrModelMismatch, {552, MessageArgs::kNone, {}, MessageIcon::kStop}},
    MessageRow{kErrNoFittingBlock, {554, MessageArgs::kNone, {}, MessageIcon::kStop}},
    MessageRow{kErrCannotOpen, {550, MessageArgs::kNone, {}, MessageIcon::kStop}},
    MessageRow{kErrChecksum, {551, MessageArgs::kNone, {}, MessageIcon::kStop}},
    MessageRow{kErrRegionChecksum,
               {555, MessageArgs::kFixedNumber, "0001010101", MessageIcon::kStop}},
    MessageRow{kErrImageChecksum,
               {555, MessageArgs::kFixedNumber, "0001010100", MessageIcon::kStop}},
    MessageRow{kErrVersionMismatch,
               {555, MessageArgs::kFixedNumber, "0002020000", MessageIcon::kStop}},
    MessageRow{kErrAlreadyApplied, {553, MessageArgs::kNone, {}, MessageIcon::kInformation}},
    MessageRow{kErrMonitorNotFound, {601, MessageArgs::kBackupMonitor, {}, MessageIcon::kStop}},
    MessageRow{kErrSeveralMonitors, {602, MessageArgs::kBackupMonitor, {}, MessageIcon::kStop}},
    MessageRow{kErrBackupNotWritten, {556, MessageArgs::kBackupFile, {}, MessageIcon::kStop}},
};

// Returned for any code without a row, kResultOk included.
constexpr ResultMessage kOtherMessage{650, MessageArgs::kNone, {}, MessageIcon::kStop};

}  // namespace

// A linear scan over the table; the result is a copy of the row's message.
ResultMessage MessageForResult(ResultCode code) {
  for (const MessageRow& row : kMessageRows) {
    if (row.code == code) {
      return row.message;
    }
  }
  return kOtherMessage;
}

}  // namespace lf
