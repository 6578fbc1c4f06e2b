// The result codes every operation of Lumaflash returns. What a window shows for each is
// app/result_message.h. A code is a signed 32-bit value: 0 is success, every failure has the high
// bit set. Codes are never combined; several values carry more than one meaning, each confined to
// the layer that produces it, and the comment names them all.
#pragma once

#include <cstdint>
#include <string_view>

namespace lf {

using ResultCode = std::int32_t;

constexpr ResultCode MakeFailure(std::uint32_t low) {
  return static_cast<ResultCode>(0x80000000u | low);
}

inline constexpr ResultCode kResultOk = 0;

// HID transfer or decoding failed; no device at an index; notification registration
// failed; model not supported; unknown object kind in an item access; no sub-image copied
// on extraction; monitor version text shorter than 15 characters; block-mode finish failed.
inline constexpr ResultCode kErrFailed = MakeFailure(0x00);
// A missing or invalid argument; unknown kind or invalid content of a decoded file; the raw
// 5-byte transfer failed; the input reader is not running or cannot be started.
inline constexpr ResultCode kErrInvalid = MakeFailure(0x01);
// The device does not declare the usage page or usage; a handle not in the store; a file
// that is not a firmware package. Several callers treat this one as an answer.
inline constexpr ResultCode kErrNotFound = MakeFailure(0x02);
// Operation not supported by the abstract device; backup record of an unsupported model.
inline constexpr ResultCode kErrNotSupported = MakeFailure(0x03);
// Handle of the wrong kind; window already registered for device notifications.
inline constexpr ResultCode kErrWrongKind = MakeFailure(0x04);
// The file's model differs from the monitor's (or from the backup record's).
inline constexpr ResultCode kErrModelMismatch = MakeFailure(0x05);
// Item buffer too small; model name longer than 16 characters.
inline constexpr ResultCode kErrBufferTooSmall = MakeFailure(0x07);
// Item not available for this object.
inline constexpr ResultCode kErrItemUnavailable = MakeFailure(0x08);
// Sub-image id already present in the block.
inline constexpr ResultCode kErrDuplicateSubImage = MakeFailure(0x09);
// No firmware block of the package fits the monitor's version text.
inline constexpr ResultCode kErrNoFittingBlock = MakeFailure(0x0C);
// A backup record is already loaded.
inline constexpr ResultCode kErrBackupLoaded = MakeFailure(0x10);
// The file cannot be opened.
inline constexpr ResultCode kErrCannotOpen = MakeFailure(0x11);
// Checksum mismatch; inconsistent backup record; a firmware package the transfer could
// never carry out as it describes.
inline constexpr ResultCode kErrChecksum = MakeFailure(0x12);
// Nothing to write.
inline constexpr ResultCode kErrNothingToWrite = MakeFailure(0x14);
// The monitor did not carry out a command, did not appear in update mode within the wait,
// or gave no version text after the setting cycle of the capture.
inline constexpr ResultCode kErrNoResponse = MakeFailure(0x15);
// The monitor lacks the usage a command needs.
inline constexpr ResultCode kErrMissingUsage = MakeFailure(0x16);
// Loader region checksum differs from the sub-image.
inline constexpr ResultCode kErrRegionChecksum = MakeFailure(0x17);
// Loader whole-sub-image checksum differs from the sub-image.
inline constexpr ResultCode kErrImageChecksum = MakeFailure(0x18);
// Sub-image 1 larger than block size times block count.
inline constexpr ResultCode kErrImageTooLarge = MakeFailure(0x19);
// Read-back of sub-image 1 differs from the sub-image.
inline constexpr ResultCode kErrReadBackMismatch = MakeFailure(0x1A);
// The program's own file path could not be obtained.
inline constexpr ResultCode kErrNoExecutablePath = MakeFailure(0x1C);
// The monitor's version after the update differs from the target version.
inline constexpr ResultCode kErrVersionMismatch = MakeFailure(0x1D);
// A loader image write is already running.
inline constexpr ResultCode kErrLoaderBusy = MakeFailure(0x1E);
// The firmware was written and the monitor did not come back after its loader: it must be
// power-cycled.
inline constexpr ResultCode kErrNeedsPowerCycle = MakeFailure(0x21);
// The update file has already been applied to this monitor.
inline constexpr ResultCode kErrAlreadyApplied = MakeFailure(0x24);
// The monitor to be updated (or a monitor in update mode) was not found.
inline constexpr ResultCode kErrMonitorNotFound = MakeFailure(0x25);
// More than one candidate monitor is connected.
inline constexpr ResultCode kErrSeveralMonitors = MakeFailure(0x26);
// The backup file could not be written (its folder cannot be created or written, the disk
// is full or failing); the backup record keeps the path and the reason for the message.
inline constexpr ResultCode kErrBackupNotWritten = MakeFailure(0x30);

constexpr bool Failed(ResultCode code) {
  return code < 0;
}
constexpr bool Succeeded(ResultCode code) {
  return code >= 0;
}

// "0x8000NNNN" (upper-case hex, eight digits) for tools and test output.
void FormatResultCode(ResultCode code, char (&out)[11]);

// True for 0 and every failure code defined above; a code outside this table is a fault of
// whoever returned it.
bool IsKnownResultCode(ResultCode code);

// A short English reason for command-line tools; never shown in the GUI, which uses the
// text catalogue.
std::string_view DescribeResult(ResultCode code);

}  // namespace lf
