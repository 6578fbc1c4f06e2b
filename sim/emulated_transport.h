// One open connection to an emulated monitor's interface, as the HID layer sees any
// device: attributes, the report descriptor and feature reports by report ID. When the
// monitor leaves the bus the connection stays dead, like a handle to an unplugged device.
#pragma once

#include <memory>

#include "platform/hid/hid_transport.h"
#include "sim/emulated_monitor.h"

namespace lf::sim {

class EmulatedTransport : public hid::HidTransport {
 public:
  EmulatedTransport(std::shared_ptr<EmulatedMonitor> monitor, MonitorMode mode,
                    std::uint64_t epoch);

  hid::TransferResult GetAttributes(hid::HidAttributes* attributes) override;
  hid::TransferResult GetStrings(std::string* product, std::string* serial) override;
  hid::TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override;
  int TopLevelCollection() const override { return 0; }
  hid::TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override;
  hid::TransferResult SetFeature(std::span<const std::uint8_t> report) override;
  // The monitor sends no input reports: this waits (real time, at most 50 ms) and times out.
  hid::TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                std::size_t* received) override;

 private:
  std::shared_ptr<EmulatedMonitor> monitor_;
  MonitorMode mode_;
  std::uint64_t epoch_;
};

}  // namespace lf::sim
