// What lumaflash-update tells the user. The outcome of the update uses the text catalogue
// (English or Japanese by the locale, as the window does) and the result-message table;
// the lines that only a command-line run has (the emulated monitor, the progress line, the
// result code) are plain English.
#pragma once

#include <cstdint>
#include <string>

#include "base/result_codes.h"
#include "updatefile/backup_record.h"

namespace lf::update_tool {

// The text the window's message box shows for a code: the message-table row's catalogue
// text with its arguments (for the monitor-not-found rows, the backup record's model and
// serial number; empty without a record).
std::string ResultMessageText(ResultCode code, const BackupRecord& backup);

// A failure: its message (when it has a text) on standard error, then the code in the
// form 0x8000NNNN with a short reason.
void PrintFailure(ResultCode code, const BackupRecord& backup);
// Only the code line, for a failure whose message was shown already.
void PrintResultCode(ResultCode code);

// "Complete. Version : ..." with the version in display form.
void PrintComplete(const std::string& displayVersion);
// A catalogue text on a line of its own.
void PrintText(std::uint16_t textId);
// The monitor's label and version, and the version the update will produce.
void PrintMonitor(const std::string& model, const std::string& serial,
                  const std::string& displayVersion);
void PrintTargetVersion(const std::string& displayVersion);
// "Time for update: about N minute(s)", as the warning dialog shows it.
void PrintEstimate(std::uint16_t minutes);
// The power-cycle steps of the power-cycle dialog.
void PrintPowerCycleSteps();
void PrintEmulatedNotice(bool asked);
void PrintVirtualTime(std::int64_t elapsedMs);

// The progress line, rewritten in place as the percentage changes.
class ProgressLine {
 public:
  void SetRange(int high) { high_ = high > 0 ? high : 1; }
  void Show(int position);
  // Ends the line when one was started.
  void Finish();

 private:
  int high_ = 10000;
  int shownPercent_ = -1;
};

}  // namespace lf::update_tool
