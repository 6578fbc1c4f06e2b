// The bus a recording is made through: it wraps the bus in use and hands out connections
// that pass every read and log it, and refuse every write that could change the monitor.
// The one write let through is the block channel's header naming the version record or the
// firmware block 0: it only selects what the next reads of the channel return, and the
// version words and the channel's capacity cannot be read without it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_bus.h"
#include "session/recording.h"

namespace lf {

class ReadOnlyBus : public hid::HidBus {
 public:
  // inner must outlive this bus; every exchange is appended to *log.
  ReadOnlyBus(hid::HidBus& inner, std::vector<RecordedExchange>* log);

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<hid::HidTransport> Open(const std::string& path) override;
  std::vector<hid::RefusedInterface> RefusedInterfaces() override;
  // Arrivals and removals do not matter to a recording: it keeps the inner bus's handler.
  void SetEventHandler(EventHandler /*handler*/) override {}
  int EventFd() const override { return -1; }
  void DispatchEvents() override {}

 private:
  hid::HidBus& inner_;
  std::vector<RecordedExchange>* log_;
};

// Whether a set of that report may pass a read-only connection: only the block channel's
// header naming a record the tool reads (headerReportId: the header's report ID, 0 when
// the interface has no block channel).
bool IsReadSelection(std::uint8_t headerReportId, const std::vector<std::uint8_t>& report);

}  // namespace lf
