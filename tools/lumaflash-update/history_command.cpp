/*
 * Prints the update history, either as a JSON array with one line per entry or as text lines per
 * entry. First it notes on standard error each line the history reader passed over, with the
 * file's path.
 */
#include "tools/lumaflash-update/history_command.h"

#include <cstdio>
#include <string>

#include "session/history_text.h"
#include "session/update_history.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextEmpty = 1409;
constexpr std::uint16_t kTextSkipped = 1410;

void PrintEntry(const HistoryEntry& entry) {
  for (const std::string& line : HistoryEntryLines(entry)) {
    std::printf("%s\n", EscapeControls(line).c_str());
  }
}

}  // namespace

int PrintHistory(bool json) {
  const std::filesystem::path path = HistoryPath();
  const HistoryContents contents = ReadHistory(path);
  for (const std::string& note : contents.notes) {
    PrintNote(kTextSkipped, path.string() + ": " + note);
  }
  if (json) {
    std::printf("[");
    // The separator starts as a bare newline and becomes comma-newline after the first entry, so
    // no comma leads or trails. An empty history prints just "[" and "]" on two lines.
    const char* separator = "\n";
    for (const HistoryEntry& entry : contents.entries) {
      std::printf("%s%s", separator, HistoryLine(entry).c_str());
      separator = ",\n";
    }
    std::printf("\n]\n");
    return kExitOk;
  }
  // Only the text form names an empty history with its path; JSON prints an empty array instead.
  if (contents.entries.empty()) {
    std::printf("%s\n",
                FormatText(LoadText(kTextEmpty), {std::string_view(EscapeControls(path.string()))})
                    .c_str());
  }
  for (const HistoryEntry& entry : contents.entries) {
    PrintEntry(entry);
  }
  return kExitOk;
}

}  // namespace lf::update_tool
