/*
 * Builds the four lines of one update-history entry from localized templates, turning the entry's
 * numbers and empty versions into text first and filling each template with FormatText.
 */
#include "session/history_text.h"

#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf {

namespace {

constexpr std::uint16_t kTextRun = 1411;
constexpr std::uint16_t kTextReal = 1412;
constexpr std::uint16_t kTextEmulated = 1413;
constexpr std::uint16_t kTextMonitor = 1414;
constexpr std::uint16_t kTextFile = 1415;
constexpr std::uint16_t kTextResult = 1417;

std::string OrDash(const std::string& text) {
  return text.empty() ? "-" : text;
}

}  // namespace

std::vector<std::string> HistoryEntryLines(const HistoryEntry& entry) {
  // Tool and version are joined by one space and passed as a single argument.
  const std::string tool = entry.tool + " " + entry.toolVersion;
  // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
  const std::string seconds = std::to_string((entry.durationMs + 500) / 1000);
  const std::string size = std::to_string(entry.fileSize);
  const std::string stage = std::to_string(entry.stage);
  // An empty version is shown as a dash, so the line never has a blank in its place.
  const std::string before = OrDash(entry.versionBefore);
  const std::string after = OrDash(entry.versionAfter);
  // The kind word depends only on whether the update was emulated.
  const std::string kind = LoadText(entry.emulated ? kTextEmulated : kTextReal);
  return {
      FormatText(LoadText(kTextRun), {std::string_view(entry.started), std::string_view(tool),
                                      std::string_view(kind), std::string_view(seconds)}),
      FormatText(LoadText(kTextMonitor),
                 {std::string_view(entry.model), std::string_view(entry.serial),
                  std::string_view(before), std::string_view(after)}),
      FormatText(LoadText(kTextFile), {std::string_view(entry.fileName), std::string_view(size),
                                       std::string_view(entry.fileSha256)}),
      FormatText(LoadText(kTextResult), {std::string_view(entry.result),
                                         std::string_view(entry.message), std::string_view(stage)}),
  };
}

}  // namespace lf
