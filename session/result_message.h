// What the windows and the console tool show when a result code reaches them: the text of
// the catalogue, its arguments and the message box's icon.
#pragma once

#include <string>
#include <string_view>

#include "base/result_codes.h"
#include "updatefile/backup_record.h"

namespace lf {

// What the main window shows when a code reaches it.
enum class MessageIcon { kStop, kInformation };
enum class MessageArgs {
  kNone,           // the text has no arguments
  kFixedNumber,    // the "%s" takes the row's fixed ten-digit error number
  kBackupMonitor,  // the "%s"s take the backup record's model name and serial number
  kBackupFile,     // the "%s"s take the backup file's path and why it could not be written
                   // (LastBackupWriteFailure)
};
struct ResultMessage {
  int textId;
  MessageArgs args;
  std::string_view fixedNumber;  // only for kFixedNumber
  MessageIcon icon;
};

// The message for a code; every code without a row of its own gives text 650.
ResultMessage MessageForResult(ResultCode code);

// The message's text in the current language with its arguments filled in. A text that
// names the backup record's monitor is empty while backup holds no record.
std::string ResultMessageText(ResultCode code, const BackupRecord& backup);

}  // namespace lf
