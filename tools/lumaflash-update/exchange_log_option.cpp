/*
 * Wraps the run's exchange log around the update. StartExchangeLog opens it into the caller's
 * unique_ptr. EndExchangeLog reports the cap and any write error, then destroys the log, so the
 * pointer is empty afterwards.
 */
#include "tools/lumaflash-update/exchange_log_option.h"

#include "text/terminal_text.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextLogFailed = 1403;
constexpr std::uint16_t kTextLogCapped = 1404;

}  // namespace

// std::nullopt means carry on, both when no log was asked for and when it started. Only a failed
// start returns kExitFailed, after a note and a JSON summary.
std::optional<int> StartExchangeLog(const UpdateOptions& options, JsonOutput& json,
                                    std::unique_ptr<ExchangeLogging>* logging) {
  if (options.logFile.empty()) {
    return std::nullopt;
  }
  std::string error;
  *logging = ExchangeLogging::Start(options.logFile, "lumaflash-update", options.emulated,
                                    options.file, &error);
  if (*logging == nullptr) {
    PrintNote(kTextLogFailed, EscapeControls(error));
    json.Write(EarlySummary(kErrFailed, error));
    return kExitFailed;
  }
  return std::nullopt;
}

void EndExchangeLog(std::unique_ptr<ExchangeLogging>* logging) {
  if (*logging == nullptr) {
    return;
  }
  ExchangeLog& log = (*logging)->log();
  if (log.CapReached()) {
    PrintNote(kTextLogCapped, EscapeControls((*logging)->path().string()));
  }
  if (const std::string failed = log.WriteError(); !failed.empty()) {
    PrintNote(kTextLogFailed, EscapeControls((*logging)->path().string() + ": " + failed));
  }
  // Resetting destroys the ExchangeLogging; a later call finds a null pointer and does nothing.
  logging->reset();
}

}  // namespace lf::update_tool
