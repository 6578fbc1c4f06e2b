/*
 * Sets up exchange logging for a program run. Start opens an ExchangeLog headed by
 * MakeExchangeLogHeader. The constructor then wraps the bus from hid::GetHidBus() in an
 * ObservedHidBus that reports to the log, installs it, and publishes the object in g_running so
 * that NoteLoggedMonitor can reach the log. The destructor undoes this: devices are removed, the
 * earlier bus is reinstalled and g_running is cleared. CurrentContext tags each logged exchange
 * with the transfer phase and engine stage at that moment.
 */
#include "session/exchange_logging.h"

#include <atomic>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "session/file_digest.h"
#include "session/program_version.h"
#include "transfer/engine_context.h"
#include "transfer/transfer_phase.h"

namespace lf {

namespace {

// Set by the constructor and cleared by the destructor; null when no logging runs.
std::atomic<ExchangeLogging*> g_running{nullptr};

// Passed as the log's ContextSource and called once for each feature exchange.
ExchangeContext CurrentContext() {
  return ExchangeContext{TransferPhaseWord(static_cast<int>(CurrentTransferPhase())),
                         GetEngineContext().stage};
}

}  // namespace

// A value outside the enumerators reads as "none".
const char* TransferPhaseWord(int phase) {
  switch (static_cast<TransferPhase>(phase)) {
    case TransferPhase::kNone:
      return "none";
    case TransferPhase::kPreparing:
      return "preparing";
    case TransferPhase::kWritingBlock:
      return "writing-block";
    case TransferPhase::kSwitchingToLoader:
      return "switching-to-loader";
    case TransferPhase::kWritingSubImage2:
      return "writing-sub-image-2";
    case TransferPhase::kWritingSubImage3:
      return "writing-sub-image-3";
    case TransferPhase::kWaitingForRestart:
      return "waiting-for-restart";
    case TransferPhase::kVerifying:
      return "verifying";
    case TransferPhase::kRestoringSettings:
      return "restoring-settings";
  }
  return "none";
}

ExchangeLogHeader MakeExchangeLogHeader(const std::string& tool, bool emulated,
                                        const std::filesystem::path& updateFile) {
  ExchangeLogHeader header;
  header.tool = tool;
  header.toolVersion = ProgramVersion();
  header.emulated = emulated;
  // With no update file, the name, size and hash stay empty and the header has no file object. If
  // the file cannot be read, DigestFile gives size 0 and an empty hash, while the name is still
  // set.
  if (!updateFile.empty()) {
    const FileDigest digest = DigestFile(updateFile);
    header.fileName = updateFile.filename().string();
    header.fileSize = digest.size;
    header.fileSha256 = digest.sha256;
  }
  return header;
}

std::unique_ptr<ExchangeLogging> ExchangeLogging::Start(const std::filesystem::path& logFile,
                                                        const std::string& tool, bool emulated,
                                                        const std::filesystem::path& updateFile,
                                                        std::string* error) {
  std::unique_ptr<ExchangeLog> log = ExchangeLog::Open(
      logFile, MakeExchangeLogHeader(tool, emulated, updateFile), CurrentContext, error);
  if (log == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<ExchangeLogging>(new ExchangeLogging(logFile, std::move(log)));
}

// Members are initialised in declaration order, so log_ exists before bus_ takes a reference to
// it, and previous_ is read before the new bus is installed.
ExchangeLogging::ExchangeLogging(std::filesystem::path path, std::unique_ptr<ExchangeLog> log)
    : path_(std::move(path)),
      log_(std::move(log)),
      previous_(hid::InstalledHidBus()),
      bus_(hid::GetHidBus(), *log_) {
  hid::InstallHidBus(&bus_);
  g_running.store(this);
}

ExchangeLogging::~ExchangeLogging() {
  // The connected-device list holds connections that report to this log.
  RemoveDevices(kClassAll);
  // The earlier bus is reinstalled while bus_ still exists, since bus_ is destroyed only with this
  // object.
  hid::InstallHidBus(previous_);
  g_running.store(nullptr);
}

void NoteLoggedMonitor(const std::string& model, const std::string& serial,
                       const std::string& version) {
  // Does nothing when no logging runs.
  if (ExchangeLogging* running = g_running.load()) {
    running->log().NoteMonitor(model, serial, version);
  }
}

}  // namespace lf
