#include "tools/lumaflash-update/update_output.h"

#include <algorithm>
#include <cstdio>

#include "app/result_message.h"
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

}  // namespace

std::string ResultMessageText(ResultCode code, const BackupRecord& backup) {
  const ResultMessage message = MessageForResult(code);
  const std::string pattern = LoadText(static_cast<std::uint16_t>(message.textId));
  switch (message.args) {
    case MessageArgs::kFixedNumber:
      return FormatText(pattern, {message.fixedNumber});
    case MessageArgs::kBackupMonitor:
      if (backup.record == FileHandle{}) {
        return {};
      }
      return FormatText(pattern, {std::string_view(backup.model), std::string_view(backup.serial)});
    case MessageArgs::kBackupFile: {
      const BackupWriteFailure failure = LastBackupWriteFailure();
      return FormatText(pattern,
                        {std::string_view(failure.path), std::string_view(failure.reason)});
    }
    case MessageArgs::kNone:
      break;
  }
  return pattern;
}

void PrintFailure(ResultCode code, const BackupRecord& backup) {
  const std::string message = ResultMessageText(code, backup);
  std::fflush(stdout);  // the lines before the failure come first, also through a pipe
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  PrintResultCode(code);
}

void PrintResultCode(ResultCode code) {
  char text[11];
  FormatResultCode(code, text);
  const std::string_view reason = DescribeResult(code);
  std::fprintf(stderr, "Error %s: %.*s\n", text, static_cast<int>(reason.size()), reason.data());
}

void PrintComplete(const std::string& displayVersion) {
  std::printf("%s\n",
              FormatText(LoadText(kTextComplete), {std::string_view(displayVersion)}).c_str());
}

void PrintText(std::uint16_t textId) {
  std::printf("%s\n", LoadText(textId).c_str());
}

void PrintMonitor(const std::string& model, const std::string& serial,
                  const std::string& displayVersion) {
  std::printf("%s (S/N:%s)\n%s: %s\n", model.c_str(), serial.c_str(),
              LoadText(kTextVersionLabel).c_str(), displayVersion.c_str());
}

void PrintTargetVersion(const std::string& displayVersion) {
  std::printf("-> %s\n", displayVersion.c_str());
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

void PrintEmulatedNotice(bool asked) {
  std::printf(asked ? "Using the built-in emulated monitor (virtual time).\n"
                    : "No monitor is connected: using the built-in emulated monitor (virtual "
                      "time).\n");
}

void PrintVirtualTime(std::int64_t elapsedMs) {
  std::printf("This run took %.1f virtual minutes on the emulated monitor.\n",
              static_cast<double>(elapsedMs) / 60000.0);
}

void ProgressLine::Show(int position) {
  const int clamped = std::clamp(position, 0, high_);
  const int percent = static_cast<int>(static_cast<long long>(clamped) * 100 / high_);
  if (percent != shownPercent_) {
    shownPercent_ = percent;
    std::printf("\rUpdating... %3d%%", percent);
    std::fflush(stdout);
  }
}

void ProgressLine::Finish() {
  if (shownPercent_ >= 0) {
    std::printf("\n");
    shownPercent_ = -1;
  }
}

}  // namespace lf::update_tool
