// The update history: every update either program starts, one JSON line each, appended to
// $XDG_STATE_HOME/lumaflash/history.jsonl (file 0600, folder 0700). A line that cannot be
// read is passed over with a note, never fatal. The file is kept below a bounded size by
// dropping its oldest lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lf {

inline constexpr std::uintmax_t kHistoryMaxBytes = 1u << 20;

struct HistoryEntry {
  std::string started;  // UTC, "2026-12-14T01:12:26Z"
  std::string ended;
  std::int64_t durationMs = 0;
  bool emulated = false;
  std::string model;
  std::string serial;
  std::string versionBefore;  // display form; empty when not known
  std::string versionAfter;   // empty unless the new version was verified
  std::string fileName;
  std::uintmax_t fileSize = 0;
  std::string fileSha256;
  std::string result;  // the result code, "0x00000000"
  std::string message;
  int stage = 0;  // the backup record's stage reached; 0 without a record
  std::string tool;
  std::string toolVersion;
};

// The history file of this user; empty when neither XDG_STATE_HOME nor HOME is absolute.
std::filesystem::path HistoryPath();

// Appends entry (creating the folder 0700 and the file 0600); when the file would pass
// maxBytes, its oldest lines are dropped first so that it ends at about half of it. False
// with *error set when the history cannot be written.
bool AppendHistory(const HistoryEntry& entry, std::string* error,
                   const std::filesystem::path& path = HistoryPath(),
                   std::uintmax_t maxBytes = kHistoryMaxBytes);

struct HistoryContents {
  std::vector<HistoryEntry> entries;  // oldest first
  std::vector<std::string> notes;     // one per line passed over: "line 3: ..."
};

// Reads the history; a missing file is an empty history.
HistoryContents ReadHistory(const std::filesystem::path& path = HistoryPath());

// An entry as the history's line holds it: one JSON object, without the newline.
std::string HistoryLine(const HistoryEntry& entry);

}  // namespace lf
