// The connection to one HID interface: what the layers above need from the operating
// system (or from the emulated monitor) to talk to a device. Implementations: the Linux
// hidraw transport and the emulated monitor's transport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lf::hid {

enum class TransferResult {
  kOk,
  kFailed,        // the device refused or the transfer broke; the device may still be there
  kNotConnected,  // the device has left the bus; every later transfer fails the same way
  kTimeout,       // only ReadInput: nothing arrived within the time-out
};

struct HidAttributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;  // the USB device's release number (bcdDevice)
};

class HidTransport {
 public:
  virtual ~HidTransport() = default;

  virtual TransferResult GetAttributes(HidAttributes* attributes) = 0;

  // The device's whole report descriptor, every top-level collection included.
  virtual TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) = 0;

  // The device's product and serial strings, as the device gives them (empty when it gives
  // none); kFailed where the transport cannot tell.
  virtual TransferResult GetStrings(std::string* /*product*/, std::string* /*serial*/) {
    return TransferResult::kFailed;
  }

  // Which top-level collection of the descriptor this interface presents (0-based). A
  // device with several top-level collections appears as one interface per collection.
  virtual int TopLevelCollection() const = 0;

  // Feature reports: byte 0 is the report ID (0 when the device numbers no reports) and
  // the report's data follows, in both directions. GetFeature takes the report ID in
  // report[0] and fills the buffer with what the device answered, ID byte first;
  // *received is the number of bytes filled (at most report.size()).
  virtual TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) = 0;
  virtual TransferResult SetFeature(std::span<const std::uint8_t> report) = 0;

  // One input report, laid out like a feature report, waiting at most timeoutMs.
  virtual TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                   std::size_t* received) = 0;
};

}  // namespace lf::hid
