/*
 * Turns one pre-flight verdict into the check command's two outputs. ReportPreflight prints it and
 * returns an exit status through PreflightStatus, and PreflightSummary builds the matching JSON
 * object from the same Preflight. Both branch three ways on the result code: it would apply, it is
 * already applied, or any other code counts as a refusal.
 */
#include "tools/lumaflash-update/check_command.h"

#include <cstdio>

#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/json_summary.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextWouldApply = 1502;
constexpr std::uint16_t kTextAlreadyHas = 1503;
constexpr std::uint16_t kTextRefusedFor = 1504;

std::string Safe(const std::string& text) {
  return EscapeControls(text);
}

}  // namespace

// Only three codes have their own status; every other code gives kExitFailed, whatever it is.
int PreflightStatus(ResultCode code) {
  switch (code) {
    case kResultOk:
      return kExitOk;
    case kErrAlreadyApplied:
      return kExitAlreadyApplied;
    case kErrMonitorNotFound:
      return kExitNoMonitor;
    default:
      return kExitFailed;
  }
}

int ReportPreflight(const Preflight& p, const std::filesystem::path& file) {
  const std::string model = Safe(p.model);
  const std::string serial = Safe(p.serial);
  const std::string name = Safe(file.string());
  if (p.code == kResultOk) {
    std::printf("%s\n", FormatText(LoadText(kTextWouldApply),
                                   {std::string_view(model), std::string_view(serial),
                                    std::string_view(name), std::string_view(p.versionBefore),
                                    std::string_view(p.versionAfter)})
                            .c_str());
  } else if (p.code == kErrAlreadyApplied) {
    // The already-applied text takes four arguments, with the current version before the file
    // name, where the would-apply text takes five.
    std::printf("%s\n", FormatText(LoadText(kTextAlreadyHas),
                                   {std::string_view(model), std::string_view(serial),
                                    std::string_view(p.versionBefore), std::string_view(name)})
                            .c_str());
  } else {
    // A refusal goes to standard error. It is followed by the failure message the update itself
    // would print, given an empty backup record because no update ran.
    std::fprintf(
        stderr, "%s\n",
        FormatText(LoadText(kTextRefusedFor),
                   {std::string_view(model), std::string_view(serial), std::string_view(name)})
            .c_str());
    PrintFailure(p.code, BackupRecord{});
  }
  return PreflightStatus(p.code);
}

nlohmann::json PreflightSummary(const Preflight& p, const std::filesystem::path& file) {
  // The message is empty on success and otherwise the console text for the code. Model and serial
  // go in as they are, since the JSON encoder escapes control characters itself.
  nlohmann::json summary = EarlySummary(
      p.code, p.code == kResultOk ? std::string() : ConsoleMessageText(p.code, BackupRecord{}));
  summary["would_apply"] = p.code == kResultOk;
  summary["already_applied"] = p.code == kErrAlreadyApplied;
  summary["monitor"] = {{"model", p.model}, {"serial", p.serial}};
  summary["version_before"] = p.versionBefore;
  summary["version_after"] = p.versionAfter;
  summary["file"] = file.string();
  return summary;
}

}  // namespace lf::update_tool
