/*
 * Writes the exchange log as JSON lines to a file opened for appending. Open writes a header line,
 * and then each bus observer callback builds one JSON object and passes its text to WriteLine, or
 * to WriteLocked when it already holds the lock. WriteLocked is the single place that adds the
 * newline, checks the size cap and writes. Once a line would pass the cap, it writes a closing
 * note in its place and drops every later line; after the first failed write it writes nothing
 * more. A mutex guards the byte count, the exchange counter, both flags and the per-path
 * descriptor map, so lines from concurrent callbacks never interleave.
 */
#include "session/exchange_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "session/hex_text.h"
#include "session/program_version.h"

namespace lf {

namespace {

// Microseconds on the steady clock, whose epoch is unspecified; only differences from openedUs_
// carry meaning, so wall-clock changes never move the log's t values.
std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Texts from monitors and file names may hold anything: invalid UTF-8 becomes U+FFFD
// instead of an exception.
std::string Dump(const nlohmann::ordered_json& object) {
  // Indent -1 gives one line with no indentation, which the one-object-per-line format needs;
  // ensure_ascii false keeps UTF-8 text as written.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Loops because write(2) may write only part of the text; EINTR retries, and any other negative or
// zero count returns false.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ordered_json keeps the keys in this order in the text; the file object is added only when an
// update file was named, and the reader checks for it the same way.
std::string HeaderLine(const ExchangeLogHeader& header) {
  nlohmann::ordered_json line = {
      {"format", kExchangeLogFormat}, {"version", kExchangeLogVersion},
      {"tool", header.tool},          {"tool_version", header.toolVersion},
      {"started", UtcTimeNow()},      {"monitor", header.emulated ? "emulated" : "real"}};
  if (!header.fileName.empty()) {
    line["file"] = {
        {"name", header.fileName}, {"size", header.fileSize}, {"sha256", header.fileSha256}};
  }
  return Dump(line);
}

}  // namespace

// The fallback covers a value outside the four enumerators, which is logged as failed.
const char* TransferResultWord(hid::TransferResult result) {
  switch (result) {
    case hid::TransferResult::kOk:
      return "ok";
    case hid::TransferResult::kFailed:
      return "failed";
    case hid::TransferResult::kNotConnected:
      return "not-connected";
    case hid::TransferResult::kTimeout:
      return "timeout";
  }
  return "failed";
}

// Inverts TransferResultWord by trying each listed result in turn; *result is left untouched when
// no word matches.
bool TransferResultFromWord(const std::string& word, hid::TransferResult* result) {
  for (const auto candidate : {hid::TransferResult::kOk, hid::TransferResult::kFailed,
                               hid::TransferResult::kNotConnected, hid::TransferResult::kTimeout}) {
    if (word == TransferResultWord(candidate)) {
      *result = candidate;
      return true;
    }
  }
  return false;
}

std::unique_ptr<ExchangeLog> ExchangeLog::Open(const std::filesystem::path& path,
                                               const ExchangeLogHeader& header,
                                               ContextSource context, std::string* error,
                                               std::uintmax_t capBytes) {
  // O_APPEND makes each write land at the current end of the file; mode 0600 applies only when the
  // file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // The existing size seeds written_, so the cap counts earlier runs too: a 60 MiB log under the
  // 64 MiB default leaves this run about 4 MiB. A failed lseek returns -1 and counts as 0.
  const off_t existing = ::lseek(fd, 0, SEEK_END);
  std::unique_ptr<ExchangeLog> log(new ExchangeLog(
      fd, existing > 0 ? static_cast<std::uintmax_t>(existing) : 0, capBytes, std::move(context)));
  // The header passes the same cap check as any line; in a file already near the cap only the note
  // is written, which sets no error, so a log is still returned.
  log->WriteLine(HeaderLine(header));
  // Returning null here destroys the log, whose destructor closes fd.
  if (!log->WriteError().empty()) {
    *error = path.string() + ": " + log->WriteError();
    return nullptr;
  }
  return log;
}

ExchangeLog::ExchangeLog(int fd, std::uintmax_t written, std::uintmax_t capBytes,
                         ContextSource context)
    : fd_(fd),
      capBytes_(capBytes),
      context_(std::move(context)),
      openedUs_(NowUs()),
      written_(written) {}

ExchangeLog::~ExchangeLog() {
  ::close(fd_);
}

std::int64_t ExchangeLog::MicrosecondsSinceOpen() const {
  return NowUs() - openedUs_;
}

bool ExchangeLog::CapReached() {
  std::lock_guard lock(mutex_);
  return capReached_;
}

std::string ExchangeLog::WriteError() {
  std::lock_guard lock(mutex_);
  return writeError_;
}

void ExchangeLog::WriteLine(std::string line) {
  std::lock_guard lock(mutex_);
  WriteLocked(std::move(line));
}

// Callers must hold mutex_; the newline is added before the checks so that line.size() counts it.
void ExchangeLog::WriteLocked(std::string line) {
  line += '\n';
  // After the note or the first failure nothing more is written, so the note stays the last line
  // and only the first error is kept.
  if (capReached_ || !writeError_.empty()) {
    return;
  }
  // Every line leaves room for the note, so that the note too stays below the cap.
  std::string note = Dump({{"t", MicrosecondsSinceOpen()},
                           {"op", "note"},
                           {"text", "the log reached its size cap of " + std::to_string(capBytes_) +
                                        " bytes; nothing after this line is logged"}}) +
                     '\n';
  // Example with a cap of 1000: written_ 900, a 60-byte line and a 70-byte note give 1030 > 1000,
  // so the note replaces the line and the file ends at 970 bytes.
  if (written_ + line.size() + note.size() > capBytes_) {
    capReached_ = true;
    line = std::move(note);
  }
  if (!WriteAll(fd_, line)) {
    // written_ is not advanced here, even when part of the line reached the file.
    writeError_ = std::strerror(errno);
    return;
  }
  written_ += line.size();
}

// Reached through NoteLoggedMonitor; the reader passes these lines over.
void ExchangeLog::NoteMonitor(const std::string& model, const std::string& serial,
                              const std::string& version) {
  WriteLine(Dump({{"t", MicrosecondsSinceOpen()},
                  {"op", "monitor"},
                  {"model", model},
                  {"serial", serial},
                  {"version", version}}));
}

void ExchangeLog::InterfacesListed(const std::vector<std::string>& paths) {
  WriteLine(Dump({{"t", MicrosecondsSinceOpen()}, {"op", "list"}, {"paths", paths}}));
}

// A failed open is logged with only its path and result "failed", and leaves descriptors_
// unchanged.
void ExchangeLog::InterfaceOpened(const std::string& path, const hid::OpenedInterface* opened) {
  nlohmann::ordered_json line = {{"t", MicrosecondsSinceOpen()}, {"op", "open"}, {"path", path}};
  if (opened == nullptr) {
    line["result"] = "failed";
    WriteLine(Dump(line));
    return;
  }
  line["handle"] = opened->handle;
  line["vendor"] = opened->attributes.vendorId;
  line["product"] = opened->attributes.productId;
  line["version_number"] = opened->attributes.versionNumber;
  line["collection"] = opened->collection;
  bool sameDescriptor = false;
  {
    std::lock_guard lock(mutex_);
    // try_emplace stores the descriptor the first time a path is seen; otherwise known points at
    // the stored one, which is compared and then overwritten. Example: reopening a path with an
    // unchanged descriptor omits it, while a changed one is written and becomes the new reference.
    auto [known, added] = descriptors_.try_emplace(path, opened->descriptor);
    sameDescriptor = !added && known->second == opened->descriptor;
    known->second = opened->descriptor;
  }
  if (!sameDescriptor) {
    line["descriptor"] = ToHex(opened->descriptor);
  }
  WriteLine(Dump(line));
}

void ExchangeLog::FeatureExchanged(const hid::FeatureExchange& exchange) {
  // The context callback runs before mutex_ is taken, so it never runs under the lock; without a
  // callback the exchange is tagged phase "none", stage 0.
  const ExchangeContext where = context_ ? context_() : ExchangeContext{"none", 0};
  std::lock_guard lock(mutex_);
  // The counter is raised and the line written under one lock, so n rises by one per line within
  // this log object, starting from 1.
  nlohmann::ordered_json line = {{"t", MicrosecondsSinceOpen()},
                                 {"n", ++exchanges_},
                                 {"op", exchange.set ? "set" : "get"},
                                 {"handle", exchange.handle},
                                 {"id", exchange.reportId}};
  if (!exchange.set) {
    // Only a get records the requested length, since its data may be shorter; the reader takes a
    // set's length from its data.
    line["length"] = exchange.length;
  }
  line["data"] = ToHex(exchange.data);
  line["result"] = TransferResultWord(exchange.result);
  // errno is logged only for a transfer that did not succeed and carries a nonzero error.
  if (exchange.result != hid::TransferResult::kOk && exchange.error != 0) {
    line["errno"] = exchange.error;
  }
  line["phase"] = where.phase;
  line["stage"] = where.stage;
  WriteLocked(Dump(line));
}

}  // namespace lf
