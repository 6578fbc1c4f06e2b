/*
 * Records one update for the history. Begin captures the start time, tool, version and the update
 * file's name, size and hash. End acts once per Begin: it adds the end time, the steady-clock
 * duration and the outcome, then appends the entry.
 */
#include "session/history_run.h"

#include "session/file_digest.h"
#include "session/program_version.h"

namespace lf {

void HistoryRun::Begin(std::string tool, bool emulated, const std::filesystem::path& file) {
  entry_ = HistoryEntry{};
  entry_.started = UtcTimeNow();
  began_ = std::chrono::steady_clock::now();
  entry_.emulated = emulated;
  entry_.tool = std::move(tool);
  entry_.toolVersion = ProgramVersion();
  const FileDigest digest = DigestFile(file);
  entry_.fileName = file.filename().string();
  entry_.fileSize = digest.size;
  entry_.fileSha256 = digest.sha256;
  running_ = true;
}

bool HistoryRun::End(const HistoryOutcome& outcome, std::string* error,
                     const std::filesystem::path& path) {
  // End without a Begin, or a second End, returns true and writes nothing.
  if (!running_) {
    return true;
  }
  running_ = false;
  HistoryEntry entry = entry_;
  entry.ended = UtcTimeNow();
  // The duration uses the steady clock, so a wall-clock change between Begin and End does not
  // distort it.
  entry.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - began_)
                         .count();
  entry.model = outcome.model;
  entry.serial = outcome.serial;
  entry.versionBefore = outcome.versionBefore;
  entry.versionAfter = outcome.versionAfter;
  char code[11];
  FormatResultCode(outcome.result, code);
  entry.result = code;
  entry.message = outcome.message;
  entry.stage = outcome.stage;
  return AppendHistory(entry, error, path);
}

}  // namespace lf
