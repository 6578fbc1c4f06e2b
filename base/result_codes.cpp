/*
 * Turns result codes into text: a fixed hexadecimal form, and a short English reason taken from
 * one table of known codes. IsKnownResultCode and DescribeResult search the same table in order,
 * so a code has its own reason exactly when it is known. Any other code gets the generic reason
 * "unknown result code".
 */
#include "base/result_codes.h"

#include <array>
#include <cstdio>

namespace lf {

namespace {

struct ReasonRow {
  ResultCode code;
  std::string_view reason;
};

// A new code needs a row here, and both lookups then see it. Row order matters only if a code
// appeared twice, where the first row would win.
constexpr std::array kReasons = {
    ReasonRow{kResultOk, "success"},
    ReasonRow{kErrFailed, "operation failed"},
    ReasonRow{kErrInvalid, "invalid argument or invalid file content"},
    ReasonRow{kErrNotFound, "not found"},
    ReasonRow{kErrNotSupported, "not supported"},
    ReasonRow{kErrWrongKind, "wrong kind of object"},
    ReasonRow{kErrModelMismatch, "model name does not match"},
    ReasonRow{kErrBufferTooSmall, "buffer too small"},
    ReasonRow{kErrItemUnavailable, "item not available"},
    ReasonRow{kErrDuplicateSubImage, "sub-image already present"},
    ReasonRow{kErrNoFittingBlock, "no firmware block fits the monitor's version"},
    ReasonRow{kErrBackupLoaded, "a backup record is already loaded"},
    ReasonRow{kErrCannotOpen, "file cannot be opened"},
    ReasonRow{kErrChecksum, "checksum mismatch, inconsistent record or broken package"},
    ReasonRow{kErrNothingToWrite, "nothing to write"},
    ReasonRow{kErrNoResponse, "the monitor did not respond"},
    ReasonRow{kErrMissingUsage, "the monitor lacks a required control"},
    ReasonRow{kErrRegionChecksum, "loader region checksum differs"},
    ReasonRow{kErrImageChecksum, "loader image checksum differs"},
    ReasonRow{kErrImageTooLarge, "sub-image larger than the monitor's capacity"},
    ReasonRow{kErrReadBackMismatch, "read-back differs from the sub-image"},
    ReasonRow{kErrNoExecutablePath, "the program's own path is not available"},
    ReasonRow{kErrVersionMismatch, "version after the update differs from the target"},
    ReasonRow{kErrLoaderBusy, "a loader write is already running"},
    ReasonRow{kErrNeedsPowerCycle, "the monitor must be power-cycled"},
    ReasonRow{kErrAlreadyApplied, "the update has already been applied"},
    ReasonRow{kErrMonitorNotFound, "monitor not found"},
    ReasonRow{kErrSeveralMonitors, "more than one monitor connected"},
    ReasonRow{kErrBackupNotWritten, "the backup file cannot be written"},
};

}  // namespace

// "0x", eight hex digits and the terminating NUL fill exactly 11 bytes when unsigned is 32 bits,
// so code 0x1A becomes "0x0000001A". The cast prints the code's bit pattern whatever its sign.
void FormatResultCode(ResultCode code, char (&out)[11]) {
  std::snprintf(out, sizeof out, "0x%08X", static_cast<unsigned>(code));
}

// True only for codes that have a row in the table.
bool IsKnownResultCode(ResultCode code) {
  for (const ReasonRow& row : kReasons) {
    if (row.code == code) {
      return true;
    }
  }
  return false;
}

// The returned view refers to a string literal, so it stays valid after the call returns.
std::string_view DescribeResult(ResultCode code) {
  for (const ReasonRow& row : kReasons) {
    if (row.code == code) {
      return row.reason;
    }
  }
  return "unknown result code";
}

}  // namespace lf
