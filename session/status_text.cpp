/*
 * Builds the status-line and window-title texts shown during an update from catalogue texts.
 * StatusUpdating joins the phase's own words with the percent done and, when there is an estimate,
 * the time left. Short times are shown in seconds and longer ones in rounded-up minutes.
 */
#include "session/status_text.h"

#include <filesystem>

#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf {

namespace {

constexpr std::uint16_t kTextUpdating = 1140;
constexpr std::uint16_t kTextSecondsLeft = 1141;
constexpr std::uint16_t kTextFirstPhase = 1170;  // then one text per phase, in their order
constexpr std::uint16_t kTextBeforeFile = 1270;
constexpr std::uint16_t kTextPhasePercent = 1271;
constexpr std::uint16_t kTextPhasePercentLeft = 1272;
constexpr std::uint16_t kTextInterrupted = 1273;
constexpr std::uint16_t kTextTitlePercent = 1274;
constexpr std::uint16_t kTextMinutesLeft = 1275;
constexpr std::int64_t kSecondsShownUpTo = 120;

std::string PhaseWords(TransferPhase phase) {
  if (phase == TransferPhase::kNone) {
    return LoadText(kTextUpdating);
  }
  // A phase's text ID is 1170 plus its value minus 1: the phase with value 1 takes 1170 and value
  // 3 takes 1172; kNone takes the general updating text.
  return LoadText(static_cast<std::uint16_t>(kTextFirstPhase + static_cast<int>(phase) - 1));
}

std::string LeftWords(std::chrono::seconds left) {
  const std::int64_t seconds = left.count();
  // Up to 120 seconds is shown in seconds; beyond that, minutes are rounded up, so 121 s gives
  // (121 + 59) / 60 = 3.
  if (seconds <= kSecondsShownUpTo) {
    return FormatText(LoadText(kTextSecondsLeft), {seconds});
  }
  return FormatText(LoadText(kTextMinutesLeft), {(seconds + 59) / 60});
}

}  // namespace

std::string StatusBeforeFile() {
  return LoadText(kTextBeforeFile);
}

std::string StatusWithFile(std::string_view path) {
  // Only the file name is shown: "/a/b/x.bin" gives "x.bin".
  return std::filesystem::path(path).filename().string();
}

std::string StatusUpdating(TransferPhase phase, int percent,
                           std::optional<std::chrono::seconds> left) {
  const std::string words = PhaseWords(phase);
  // Without an estimate, the text that has no time left is used.
  if (!left) {
    return FormatText(LoadText(kTextPhasePercent),
                      {std::string_view(words), std::int64_t{percent}});
  }
  const std::string leftWords = LeftWords(*left);
  return FormatText(LoadText(kTextPhasePercentLeft),
                    {std::string_view(words), std::int64_t{percent}, std::string_view(leftWords)});
}

std::string StatusInterrupted() {
  return LoadText(kTextInterrupted);
}

std::string TitleUpdating(int percent, std::string_view title) {
  return FormatText(LoadText(kTextTitlePercent), {std::int64_t{percent}, title});
}

}  // namespace lf
