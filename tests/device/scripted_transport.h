// Test double for the HID layer's own tests: a transport that answers feature requests from
// a table of report contents and records the bytes of every transfer, and a bus that opens
// such transports by path. It speaks no monitor protocol.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_bus.h"

namespace lf::testing {

using Bytes = std::vector<std::uint8_t>;

struct Transfer {
  enum Kind { kGet, kSet } kind;
  Bytes bytes;  // what was sent (set) or asked with (get: ID byte and length)
};

struct ScriptedDevice {
  Bytes descriptor;
  hid::HidAttributes attributes{0x1D50, 0x0002, 0x0100};
  std::map<std::uint8_t, Bytes> features;  // a feature report's answer, ID byte first
  hid::TransferResult getResult = hid::TransferResult::kOk;
  hid::TransferResult setResult = hid::TransferResult::kOk;
  std::size_t shortenAnswersBy = 0;
  std::vector<Transfer> log;

  std::mutex mutex;
  std::condition_variable inputArrived;
  std::deque<Bytes> inputs;
  bool gone = false;

  void PushInput(Bytes report);
  void Unplug();
};

class ScriptedTransport : public hid::HidTransport {
 public:
  explicit ScriptedTransport(std::shared_ptr<ScriptedDevice> device) : device_(std::move(device)) {}
  hid::TransferResult GetAttributes(hid::HidAttributes* attributes) override;
  hid::TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override;
  int TopLevelCollection() const override { return 0; }
  hid::TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override;
  hid::TransferResult SetFeature(std::span<const std::uint8_t> report) override;
  hid::TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                std::size_t* received) override;

 private:
  std::shared_ptr<ScriptedDevice> device_;
};

class ScriptedBus : public hid::HidBus {
 public:
  std::map<std::string, std::shared_ptr<ScriptedDevice>> devices;
  int opens = 0;

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<hid::HidTransport> Open(const std::string& path) override;
  void SetEventHandler(EventHandler) override {}
  int EventFd() const override { return -1; }
  void DispatchEvents() override {}
};

// Installs a bus for the lifetime of the object.
class BusInstaller {
 public:
  explicit BusInstaller(hid::HidBus* bus) { hid::InstallHidBus(bus); }
  ~BusInstaller() { hid::InstallHidBus(nullptr); }
};

}  // namespace lf::testing
