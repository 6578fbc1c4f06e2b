/*
 * Maps each result code to the text, arguments and icon its message uses. MessageForResult
 * searches a fixed table, and any code not found there gets text 650 with the stop icon.
 * ResultMessageText loads that text in the current language and fills it as the row's argument
 * kind says.
 */
#include "session/result_message.h"

#include <array>

#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf {

namespace {

struct MessageRow {
  ResultCode code;
  ResultMessage message;
};

// Some codes share a text: kErrNotFound and kErrModelMismatch both use 552. The three rows with
// 555 differ only in their fixed number.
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

constexpr ResultMessage kOtherMessage{650, MessageArgs::kNone, {}, MessageIcon::kStop};

}  // namespace

ResultMessage MessageForResult(ResultCode code) {
  // The search is linear and the first matching row wins.
  for (const MessageRow& row : kMessageRows) {
    if (row.code == code) {
      return row.message;
    }
  }
  return kOtherMessage;
}

std::string ResultMessageText(ResultCode code, const BackupRecord& backup) {
  const ResultMessage message = MessageForResult(code);
  const std::string pattern = LoadText(static_cast<std::uint16_t>(message.textId));
  switch (message.args) {
    case MessageArgs::kFixedNumber:
      return FormatText(pattern, {message.fixedNumber});
    case MessageArgs::kBackupMonitor:
      // Without a backup record, the text is empty rather than one with blank model and serial.
      if (backup.record == FileHandle{}) {
        return {};
      }
      return FormatText(pattern, {std::string_view(backup.model), std::string_view(backup.serial)});
    case MessageArgs::kBackupFile: {
      // The text takes whatever LastBackupWriteFailure holds when this is called.
      const BackupWriteFailure failure = LastBackupWriteFailure();
      return FormatText(pattern,
                        {std::string_view(failure.path), std::string_view(failure.reason)});
    }
    case MessageArgs::kNone:
      break;
  }
  // kNone gives the text as loaded, with nothing filled in.
  return pattern;
}

}  // namespace lf
