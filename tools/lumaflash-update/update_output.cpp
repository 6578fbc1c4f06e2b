/*
 * Writes the tool's console output: results, notes and monitor details, with text from monitors,
 * files or the user escaped before printing. Ordinary lines go to standard output; errors and
 * notes go to standard error after standard output is flushed, so lines keep their order through a
 * pipe. ProgressLine draws the transfer progress. On a terminal it redraws a bar with the phase
 * and time left; otherwise it writes one line per new phase and per new ten percent. Finish resets
 * it for the next transfer.
 */
#include "tools/lumaflash-update/update_output.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "session/result_detail.h"
#include "session/result_message.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextComplete = 501;
constexpr std::uint16_t kTextVersionLabel = 150;
constexpr std::uint16_t kTextEstimate = 350;
constexpr std::uint16_t kTextPowerCycleIntro = 451;
constexpr std::uint16_t kTextPowerCycleStep1 = 359;
constexpr std::uint16_t kTextPowerCycleStep2 = 360;
constexpr std::uint16_t kTextUpdating = 1140;
constexpr std::uint16_t kTextTimeLeft = 1141;
constexpr std::uint16_t kTextFirstPhase = 1170;  // then one text per phase, in their order
constexpr int kBarWidth = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::string PhaseText(TransferPhase phase) {
  if (phase == TransferPhase::kNone) {
    return {};
  }
  // Phase texts are consecutive from kTextFirstPhase: a phase whose enum value is 3 takes text
  // 1172.
  return LoadText(static_cast<std::uint16_t>(kTextFirstPhase + static_cast<int>(phase) - 1));
}

}  // namespace

std::string ConsoleMessageText(ResultCode code, const BackupRecord& backup) {
  // The record's model and serial come from a monitor: shown with their control
  // characters escaped, so that they cannot steer the terminal.
  BackupRecord shown = backup;
  // Only the copy is escaped; the caller's record keeps its raw values.
  shown.model = EscapeControls(backup.model);
  shown.serial = EscapeControls(backup.serial);
  return lf::ResultMessageText(code, shown);
}

void PrintFailure(ResultCode code, const BackupRecord& backup) {
  const std::string message = ConsoleMessageText(code, backup);
  std::fflush(stdout);  // the lines before the failure come first, also through a pipe
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  PrintResultCode(code);
}

void PrintResultCode(ResultCode code) {
  char text[11];
  // The code's formatted text and its description go on one line, so a failure message is followed
  // by the numeric code.
  FormatResultCode(code, text);
  const std::string_view reason = DescribeResult(code);
  std::fprintf(stderr, "Error %s: %.*s\n", text, static_cast<int>(reason.size()), reason.data());
}

void PrintDetailLine(const std::vector<std::string>& lines) {
  // The path was typed by the user and the models come from a file and a monitor: escaped.
  std::fprintf(stderr, "%s\n", EscapeControls(JoinDetailLines(lines, "; ")).c_str());
}

void PrintComplete(const std::string& displayVersion) {
  std::printf("%s\n", FormatText(LoadText(kTextComplete),
                                 {std::string_view(EscapeControls(displayVersion))})
                          .c_str());
}

void PrintText(std::uint16_t textId) {
  std::printf("%s\n", LoadText(textId).c_str());
}

void PrintMonitor(const std::string& model, const std::string& serial,
                  const std::string& displayVersion) {
  std::printf("%s (S/N:%s)\n%s: %s\n", EscapeControls(model).c_str(),
              EscapeControls(serial).c_str(), LoadText(kTextVersionLabel).c_str(),
              EscapeControls(displayVersion).c_str());
}

void PrintTargetVersion(const std::string& displayVersion) {
  std::printf("-> %s\n", EscapeControls(displayVersion).c_str());
}

void PrintEstimate(std::uint16_t minutes) {
  std::printf("%s\n", FormatText(LoadText(kTextEstimate), {std::int64_t{minutes}}).c_str());
}

void PrintPowerCycleSteps() {
  PrintText(kTextPowerCycleIntro);
  PrintText(kTextPowerCycleStep1);
  PrintText(kTextPowerCycleStep2);
  std::fflush(stdout);
}

void PrintNote(std::uint16_t textId, const std::string& argument) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", FormatText(LoadText(textId), {std::string_view(argument)}).c_str());
}

std::string ProgressLine::TimeLeft(int position) {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  // No estimate while there is no progress, which also keeps the division below from dividing by
  // zero, nor in the first second.
  if (position <= 0 || elapsed < std::chrono::seconds(1)) {
    return {};
  }
  // Linear extrapolation from the rate so far: 30 s elapsed at position 250 of 1000 leaves 30 ×
  // 750 / 250 = 90 s.
  const auto left = elapsed * (high_ - position) / position;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
  return FormatText(LoadText(kTextTimeLeft), {std::int64_t{seconds}});
}

void ProgressLine::Show(int position) {
  const auto now = std::chrono::steady_clock::now();
  // Nothing has been shown since construction or Finish, so the clock for the time left starts
  // now.
  if (shownPercent_ < 0 && shownPhase_ == TransferPhase::kNone) {
    start_ = now;
  }
  // Clamped to 0..high_ and never below the highest position already given, so the bar cannot move
  // back.
  const int clamped = std::max(held_, std::clamp(position, 0, high_));
  held_ = clamped;
  // Widened to 64 bits so position × 100 cannot overflow int; for example, 333 of 1000 gives 33%.
  const int percent = static_cast<int>(static_cast<long long>(clamped) * 100 / high_);
  const std::vector<TransferPhase> entered = TransferPhasesSince(&phaseMark_);
  // Without a terminal nothing is redrawn: a line for each phase entered, then one whenever the
  // percentage reaches a new ten within the phase.
  if (!terminal_) {
    for (TransferPhase phase : entered) {
      if (phase != shownPhase_) {
        shownPhase_ = phase;
        shownDecile_ = percent / 10;
        std::printf("%s: %3d%%  %s\n", LoadText(kTextUpdating).c_str(), percent,
                    PhaseText(phase).c_str());
      }
    }
    // Only new tens count.
    if (shownPhase_ != TransferPhase::kNone && percent / 10 > shownDecile_) {
      shownDecile_ = percent / 10;
      std::printf("%s: %3d%%  %s\n", LoadText(kTextUpdating).c_str(), percent,
                  PhaseText(shownPhase_).c_str());
    }
    shownPercent_ = percent;
    std::fflush(stdout);
    return;
  }
  const TransferPhase phase = entered.empty() ? shownPhase_ : entered.back();
  // The line is redrawn when the percent or phase changes, and otherwise every 200 ms so the time
  // left keeps moving.
  if (percent == shownPercent_ && phase == shownPhase_ && now - lastDrawn_ < kRedrawInterval) {
    return;
  }
  shownPercent_ = percent;
  shownPhase_ = phase;
  lastDrawn_ = now;
  // At 45%, 9 of the 20 cells are filled with # and 11 dots remain.
  const int filled = percent * kBarWidth / 100;
  std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", percent);
  line += number;
  for (const std::string& part : {PhaseText(phase), TimeLeft(clamped)}) {
    if (!part.empty()) {
      line += "  " + part;
    }
  }
  const std::size_t length = line.size();
  if (length < shownLength_) {
    line.append(shownLength_ - length, ' ');  // covers the rest of a longer earlier line
  }
  shownLength_ = length;
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void ProgressLine::Finish() {
  // Ends the bar's line only on a terminal where one was drawn; the reset makes the next Show
  // start a new timer.
  if (terminal_ && shownPercent_ >= 0) {
    std::printf("\n");
  }
  shownPercent_ = -1;
  shownDecile_ = -1;
  shownPhase_ = TransferPhase::kNone;
  shownLength_ = 0;
}

}  // namespace lf::update_tool
