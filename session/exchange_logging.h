// `--log FILE` for both programs: the exchange log put in front of whichever bus is in use
// (the platform's, or the emulated monitor's), each exchange tagged with the transfer's
// phase and the backup record's stage; the earlier bus comes back when it ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/hid/observed_hid_bus.h"
#include "session/exchange_log.h"

namespace lf {

class ExchangeLogging {
 public:
  // Opens the log (headed by the program `tool`, whether the monitor is emulated and the
  // update file, which may be empty) and installs the observing bus; null with *error set
  // when the log cannot be written.
  static std::unique_ptr<ExchangeLogging> Start(const std::filesystem::path& logFile,
                                                const std::string& tool, bool emulated,
                                                const std::filesystem::path& updateFile,
                                                std::string* error);
  ~ExchangeLogging();
  ExchangeLogging(const ExchangeLogging&) = delete;
  ExchangeLogging& operator=(const ExchangeLogging&) = delete;

  ExchangeLog& log() { return *log_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  ExchangeLogging(std::filesystem::path path, std::unique_ptr<ExchangeLog> log);

  std::filesystem::path path_;
  std::unique_ptr<ExchangeLog> log_;
  hid::HidBus* previous_;
  hid::ObservedHidBus bus_;
};

// Writes the monitor's identity into the log that runs, if any.
void NoteLoggedMonitor(const std::string& model, const std::string& serial,
                       const std::string& version);

// The header of a log of `tool` for updateFile (name, size, SHA-256).
ExchangeLogHeader MakeExchangeLogHeader(const std::string& tool, bool emulated,
                                        const std::filesystem::path& updateFile);

// The transfer's phase, in the log's words ("writing-block", ...).
const char* TransferPhaseWord(int phase);

}  // namespace lf
