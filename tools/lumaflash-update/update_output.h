// What lumaflash-update tells the user, every line from the text catalogue (English or
// Japanese by the locale, as the window does); the outcome of the update through the
// result-message table. Texts that come from a file or a monitor are printed with their
// control characters escaped.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result_codes.h"
#include "transfer/transfer_phase.h"
#include "updatefile/backup_record.h"

namespace lf::update_tool {

// The message the window shows for a code (the message table's text with its arguments),
// with the monitor's model and serial number made safe for a terminal.
std::string ConsoleMessageText(ResultCode code, const BackupRecord& backup);

// A failure: its message (when it has a text) on standard error, then the code in the
// form 0x8000NNNN with a short reason.
void PrintFailure(ResultCode code, const BackupRecord& backup);
// Only the code line, for a failure whose message was shown already.
void PrintResultCode(ResultCode code);
// The details the window shows under "Show Details", on one line of standard error.
void PrintDetailLine(const std::vector<std::string>& lines);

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
// A catalogue text with one text argument, on a line of its own on standard error.
void PrintNote(std::uint16_t textId, const std::string& argument = {});

// The progress of the update. On a terminal one line rewritten in place: a bar, the
// percentage, the phase in words and the time left. Otherwise one line per phase and per
// 10 %.
class ProgressLine {
 public:
  explicit ProgressLine(bool terminal) : terminal_(terminal) {}
  void SetRange(int high) {
    high_ = high > 0 ? high : 1;
    held_ = 0;
  }
  // Shows the position; every phase the update entered since the last call gets its line
  // (without a terminal) or its moment on the live line.
  void Show(int position);
  // Ends the line when one was started.
  void Finish();

 private:
  std::string TimeLeft(int position);

  bool terminal_;
  int high_ = 10000;
  // The highest position shown since the range was set: the step count goes back while the
  // monitor is awaited around its loader, the bar does not.
  int held_ = 0;
  int shownPercent_ = -1;
  TransferPhase shownPhase_ = TransferPhase::kNone;
  std::size_t phaseMark_ = 0;
  int shownDecile_ = -1;
  std::size_t shownLength_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace lf::update_tool
