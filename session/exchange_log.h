// The exchange log: one JSON line for every feature exchange with the monitor (and for every
// listing of the bus and opening of an interface, so that a replay needs nothing else),
// headed by a line naming the tool, the monitor and the update file. Each line is written
// with one write(2) as it happens, so a crash or a pulled cable keeps everything up to the
// cut. A run appends to an existing log; each run starts with its own header. The format
// is described in docs/exchange-log.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/hid/observed_hid_bus.h"

namespace lf {

inline constexpr char kExchangeLogFormat[] = "lumaflash-exchange-log";
inline constexpr int kExchangeLogVersion = 1;
inline constexpr std::uintmax_t kExchangeLogCapBytes = 64u << 20;

struct ExchangeLogHeader {
  std::string tool;         // "lumaflash-update" or "lumaflash"
  std::string toolVersion;  // the program's version
  bool emulated = false;    // the built-in emulated monitor, not a real one
  std::string fileName;     // the update file's name (no folder); empty when none was given
  std::uintmax_t fileSize = 0;
  std::string fileSha256;
};

// Where the tool was when an exchange happened.
struct ExchangeContext {
  std::string phase;  // the transfer's phase, "none" outside the transfer
  int stage = 0;      // the backup record's stage
};

class ExchangeLog : public hid::BusObserver {
 public:
  using ContextSource = std::function<ExchangeContext()>;

  // Opens (creating it with mode 0600, or appending) and writes the header; null with
  // *error set when the file cannot be opened or written.
  static std::unique_ptr<ExchangeLog> Open(const std::filesystem::path& path,
                                           const ExchangeLogHeader& header, ContextSource context,
                                           std::string* error,
                                           std::uintmax_t capBytes = kExchangeLogCapBytes);
  ~ExchangeLog() override;
  ExchangeLog(const ExchangeLog&) = delete;
  ExchangeLog& operator=(const ExchangeLog&) = delete;

  // The monitor the tool selected, once it knows its identity.
  void NoteMonitor(const std::string& model, const std::string& serial, const std::string& version);

  // True once the cap was reached: the log says so in its last line and holds nothing after.
  bool CapReached();
  // The first failure to write a line (empty while every line was written).
  std::string WriteError();

  void InterfacesListed(const std::vector<std::string>& paths) override;
  void InterfaceOpened(const std::string& path, const hid::OpenedInterface* opened) override;
  void FeatureExchanged(const hid::FeatureExchange& exchange) override;

 private:
  ExchangeLog(int fd, std::uintmax_t written, std::uintmax_t capBytes, ContextSource context);
  // Writes one line (a JSON object's text, without the newline) under the lock.
  void WriteLine(std::string line);
  void WriteLocked(std::string line);
  std::int64_t MicrosecondsSinceOpen() const;

  int fd_;
  std::uintmax_t capBytes_;
  ContextSource context_;
  std::int64_t openedUs_;

  std::mutex mutex_;  // guards what follows
  std::uintmax_t written_;
  std::uint64_t exchanges_ = 0;
  bool capReached_ = false;
  std::string writeError_;
  // The descriptor last written for each path: a re-opened interface repeats it only when
  // it changed.
  std::unordered_map<std::string, std::vector<std::uint8_t>> descriptors_;
};

// The words the log uses for a transfer's outcome ("ok", "failed", "not-connected",
// "timeout"), and back; false for a word it does not use.
const char* TransferResultWord(hid::TransferResult result);
bool TransferResultFromWord(const std::string& word, hid::TransferResult* result);

}  // namespace lf
