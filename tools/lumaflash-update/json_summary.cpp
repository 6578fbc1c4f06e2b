/*
 * Keeps standard output free for a single JSON result. When enabled, the constructor flushes,
 * keeps a duplicate of descriptor 1 and points descriptor 1 at standard error, so later prints go
 * to standard error. Write sends each dumped object through the kept duplicate. If dup fails, the
 * object stays disabled and nothing is redirected.
 */
#include "tools/lumaflash-update/json_summary.h"

#include <unistd.h>

#include <cstdio>

#include "tools/lumaflash-update/update_output.h"
#include "tools/lumaflash-update/update_road.h"

namespace lf::update_tool {

namespace {

std::string CodeText(ResultCode code) {
  char text[11];
  FormatResultCode(code, text);
  return text;
}

}  // namespace

JsonOutput::JsonOutput(bool enabled) {
  if (!enabled) {
    return;
  }
  std::fflush(stdout);
  savedStdout_ = dup(STDOUT_FILENO);
  if (savedStdout_ >= 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
}

JsonOutput::~JsonOutput() {
  if (savedStdout_ >= 0) {
    close(savedStdout_);
  }
}

void JsonOutput::EndList() {
  listing_ = false;
  Write(list_);
}

void JsonOutput::Write(const nlohmann::json& object) {
  if (savedStdout_ < 0) {
    return;
  }
  if (listing_) {
    list_.push_back(object);
    return;
  }
  std::fflush(stdout);
  const std::string text =
      object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::size_t written = 0;
  // write may take only part of the text, hence the loop. An error or a zero return ends it
  // without a report.
  while (written < text.size()) {
    const ssize_t n = write(savedStdout_, text.data() + written, text.size() - written);
    if (n <= 0) {
      break;
    }
    written += static_cast<std::size_t>(n);
  }
}

nlohmann::json UpdateSummary(ResultCode code, const UpdateRoad& road) {
  nlohmann::json summary = EarlySummary(
      code, code == kResultOk ? std::string() : ConsoleMessageText(code, road.backup()));
  summary["interrupted"] = road.interrupted();
  summary["already_applied"] = code == kErrAlreadyApplied;
  summary["version_before"] = road.versionBefore();
  summary["version_after"] = road.versionAfter();
  summary["monitor"] = {{"model", road.model()}, {"serial", road.serial()}};
  summary["file"] = road.file().string();
  // A stage is given only when the backup holds a record handle; an empty handle gives 0.
  summary["stage"] = road.backup().record != FileHandle{} ? road.backup().stage : 0;
  return summary;
}

nlohmann::json EarlySummary(ResultCode code, const std::string& message) {
  return {{"result", CodeText(code)}, {"ok", code == kResultOk}, {"message", message}};
}

}  // namespace lf::update_tool
