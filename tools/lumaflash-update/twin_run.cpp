/*
 * Opens the twin session of a recording file. On success it prints a note naming the file; on
 * failure it prints the reason and writes it as an early JSON summary with kErrInvalid.
 */
#include "tools/lumaflash-update/twin_run.h"

#include "session/twin.h"
#include "text/terminal_text.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {
namespace {

constexpr std::uint16_t kTextTwin = 1350;
constexpr std::uint16_t kTextTwinFailed = 1351;

}  // namespace

std::unique_ptr<EmulatedSession> OpenTwin(const std::filesystem::path& recordingFile,
                                          JsonOutput& json) {
  std::string error;
  std::unique_ptr<EmulatedSession> session = OpenTwinSession(recordingFile, &error);
  if (session == nullptr) {
    PrintNote(kTextTwinFailed, EscapeControls(error));
    json.Write(EarlySummary(kErrInvalid, error));
    return nullptr;
  }
  PrintNote(kTextTwin, EscapeControls(recordingFile.string()));
  return session;
}

}  // namespace lf::update_tool
