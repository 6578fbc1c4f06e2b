/*
 * Keeps one JSON object per line in history.jsonl in the state folder. AppendHistory creates the
 * folder and lets MakeRoom drop the oldest lines when the new line would push the file past
 * maxBytes, then appends it. ReadHistory parses each line back through EntryOf and turns each bad
 * line into a note instead of failing. JsonOf and EntryOf share the field names, so a change to
 * one needs the other.
 */
#include "session/update_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/result_codes.h"
#include "updatefile/atomic_file.h"
#include "updatefile/backup_path.h"

namespace lf {

namespace {

using nlohmann::ordered_json;

constexpr char kHistoryName[] = "history.jsonl";

// monitor is stored as the word "emulated" or "real"; the file's name, size and hash nest under
// "file".
ordered_json JsonOf(const HistoryEntry& entry) {
  return {
      {"started", entry.started},
      {"ended", entry.ended},
      {"duration_ms", entry.durationMs},
      {"monitor", entry.emulated ? "emulated" : "real"},
      {"model", entry.model},
      {"serial", entry.serial},
      {"version_before", entry.versionBefore},
      {"version_after", entry.versionAfter},
      {"file", {{"name", entry.fileName}, {"size", entry.fileSize}, {"sha256", entry.fileSha256}}},
      {"result", entry.result},
      {"message", entry.message},
      {"stage", entry.stage},
      {"tool", entry.tool},
      {"tool_version", entry.toolVersion}};
}

// The newest lines of text that fit in `budget` bytes, whole lines only.
std::string NewestLines(const std::string& text, std::uintmax_t budget) {
  // Starting the newline search one byte early keeps a line whole when the cut falls just after
  // its newline. Example: "ab\ncd\nef\n" with budget 3 cuts at 6, finds the newline at 5 and keeps
  // "ef\n"; with no newline the result is empty.
  std::size_t from = text.size() > budget ? text.size() - budget : 0;
  if (from > 0) {
    const std::size_t newline = text.find('\n', from - 1);
    from = newline == std::string::npos ? text.size() : newline + 1;
  }
  return text.substr(from);
}

// Drops the oldest lines so that `adding` more bytes keep the file below maxBytes.
bool MakeRoom(const std::filesystem::path& path, std::uintmax_t adding, std::uintmax_t maxBytes,
              std::string* error) {
  std::error_code ignored;
  const std::uintmax_t size = std::filesystem::file_size(path, ignored);
  // A size that cannot be read, as for a file not yet there, means no trimming. Otherwise only
  // half of maxBytes is kept, so the appends that follow have room before the next rewrite.
  if (ignored || size + adding <= maxBytes) {
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string kept = NewestLines(whole.str(), maxBytes / 2);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(kept.data());
  std::string reason;
  if (WriteFileAtomically(path, std::span(bytes, kept.size()), WriteTarget::kFollow, &reason) !=
      kResultOk) {
    *error = path.string() + ": " + reason;
    return false;
  }
  return true;
}

// A missing or non-text required field throws, and ReadHistory turns that into a note for the
// line.
std::string TextField(const nlohmann::json& line, const char* name) {
  const auto found = line.find(name);
  if (found == line.end() || !found->is_string()) {
    throw std::runtime_error(std::string("\"") + name + "\" is missing or not a text");
  }
  return found->get<std::string>();
}

// Only started, ended and result are required; other fields default when absent, while a present
// one of the wrong type makes value throw, which is also caught as a note.
HistoryEntry EntryOf(const nlohmann::json& line) {
  HistoryEntry entry;
  entry.started = TextField(line, "started");
  entry.ended = TextField(line, "ended");
  entry.durationMs = line.value("duration_ms", std::int64_t{0});
  entry.emulated = line.value("monitor", std::string()) == "emulated";
  entry.model = line.value("model", std::string());
  entry.serial = line.value("serial", std::string());
  entry.versionBefore = line.value("version_before", std::string());
  entry.versionAfter = line.value("version_after", std::string());
  if (const auto file = line.find("file"); file != line.end() && file->is_object()) {
    entry.fileName = file->value("name", std::string());
    entry.fileSize = file->value("size", std::uintmax_t{0});
    entry.fileSha256 = file->value("sha256", std::string());
  }
  entry.result = TextField(line, "result");
  entry.message = line.value("message", std::string());
  entry.stage = line.value("stage", 0);
  entry.tool = line.value("tool", std::string());
  entry.toolVersion = line.value("tool_version", std::string());
  return entry;
}

}  // namespace

std::string HistoryLine(const HistoryEntry& entry) {
  // The compact dump keeps the entry on one line; invalid UTF-8 in the strings is replaced rather
  // than thrown on.
  return JsonOf(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::filesystem::path HistoryPath() {
  // An empty folder gives an empty path, which AppendHistory refuses with its own message.
  const std::string folder = BackupStateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  return folder.empty() ? std::filesystem::path() : std::filesystem::path(folder) / kHistoryName;
}

bool AppendHistory(const HistoryEntry& entry, std::string* error, const std::filesystem::path& path,
                   std::uintmax_t maxBytes) {
  if (path.empty()) {
    *error = "no folder for the update history (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  std::string reason;
  if (!CreateBackupFolder(path.string(), &reason)) {
    *error = reason;
    return false;
  }
  const std::string line = HistoryLine(entry) + "\n";
  if (!MakeRoom(path, line.size(), maxBytes, error)) {
    return false;
  }
  // Opened after MakeRoom, which may just have rewritten the file; a new file gets owner-only
  // permissions, and O_APPEND puts the line at the end.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  const ssize_t written = ::write(fd, line.data(), line.size());
  // errno is saved before close can change it; a short write without an error is reported as
  // ENOSPC.
  const int writeErrno = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(line.size())) {
    *error = path.string() + ": " + std::strerror(written < 0 ? writeErrno : ENOSPC);
    return false;
  }
  return true;
}

HistoryContents ReadHistory(const std::filesystem::path& path) {
  HistoryContents contents;
  // A missing file yields no lines and empty contents; notes number lines from 1.
  std::ifstream in(path, std::ios::binary);
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    try {
      const nlohmann::json line = nlohmann::json::parse(text);
      if (!line.is_object()) {
        throw std::runtime_error("not a JSON object");
      }
      contents.entries.push_back(EntryOf(line));
    } catch (const std::exception& bad) {
      // JSON syntax errors get the generic reason, while field errors keep their own message.
      const std::string why = dynamic_cast<const nlohmann::json::parse_error*>(&bad) != nullptr
                                  ? "not a JSON object"
                                  : bad.what();
      contents.notes.push_back("line " + std::to_string(number) + ": " + why);
    }
  }
  return contents;
}

}  // namespace lf
