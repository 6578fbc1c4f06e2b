// Raw feature reports to an emulated monitor, the way a host without any protocol code
// would send them: find the report ID of a control in the monitor's layout, then transfer
// bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim/emulated_bus.h"

namespace lf::sim {

class RawPort {
 public:
  RawPort(std::shared_ptr<EmulatedMonitor> monitor, MonitorMode mode);

  bool connected() const { return transport_ != nullptr; }
  hid::TransferResult GetValue(std::uint16_t page, std::uint16_t usage, std::uint32_t* value);
  hid::TransferResult SetValue(std::uint16_t page, std::uint16_t usage, std::uint32_t value);
  hid::TransferResult GetArray(std::uint16_t page, std::uint16_t usage, std::size_t length,
                               std::vector<std::uint8_t>* data);
  hid::TransferResult SetArray(std::uint16_t page, std::uint16_t usage,
                               std::span<const std::uint8_t> data);

  // Header "text" with a 16-bit parameter on the block channel.
  hid::TransferResult SetBlockHeader(const char* text, std::uint16_t parameter);
  std::uint32_t Value(std::uint16_t page, std::uint16_t usage);  // fails the test on error

 private:
  std::uint8_t ReportIdOf(std::uint16_t page, std::uint16_t usage) const;

  std::shared_ptr<EmulatedMonitor> monitor_;
  MonitorMode mode_;
  std::unique_ptr<hid::HidTransport> transport_;
};

}  // namespace lf::sim
