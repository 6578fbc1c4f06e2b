/*
 * Turns how an update road ended into a history outcome and closes the history run with it. A
 * failure to write the record only prints a note.
 */
#include "tools/lumaflash-update/history_record.h"

#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextComplete = 501;
constexpr std::uint16_t kTextStopped = 1109;
constexpr std::uint16_t kTextCancelled = 1124;
constexpr std::uint16_t kTextHistoryFailed = 1416;

// What the user was told at the end of the run.
std::string MessageOf(const UpdateRoad& road, ResultCode code) {
  // The order matters. An interrupted run counts as stopped even if it was declined or its code is
  // ok, and a declined one counts as cancelled whatever its code. Only after that does the code
  // choose between the completion text with the new version and the console failure message.
  if (road.interrupted()) {
    return LoadText(kTextStopped);
  }
  if (road.declined()) {
    return LoadText(kTextCancelled);
  }
  if (code == kResultOk) {
    return FormatText(LoadText(kTextComplete), {std::string_view(road.versionAfter())});
  }
  return ConsoleMessageText(code, road.backup());
}

}  // namespace

void RecordInHistory(HistoryRun& run, const UpdateRoad& road, ResultCode code) {
  HistoryOutcome outcome;
  outcome.model = road.model();
  outcome.serial = road.serial();
  outcome.versionBefore = road.versionBefore();
  outcome.versionAfter = road.versionAfter();
  outcome.result = code;
  outcome.message = MessageOf(road, code);
  outcome.stage = road.backup().stage;
  std::string error;
  if (!run.End(outcome, &error)) {
    PrintNote(kTextHistoryFailed, EscapeControls(error));
  }
}

}  // namespace lf::update_tool
