// Records a script from a real emulated monitor: a bus in front of the emulated bus that
// passes every transfer through and writes down, record by record, what the monitor
// answered and when it left and came back. Replayed by the hostile bus, the script takes
// the host along the same road, which lets the fuzzer start deep in an update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/hostile_monitor/exchange_script.h"
#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"

namespace lf::fuzz {

class RecordingBus : public hid::HidBus {
 public:
  // The monitor's normal and loader interfaces are written as the presentations given.
  RecordingBus(sim::EmulatedBus& bus, std::shared_ptr<sim::EmulatedMonitor> monitor,
               std::uint8_t normal, std::uint8_t loader);

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<hid::HidTransport> Open(const std::string& path) override;
  void SetEventHandler(EventHandler handler) override { bus_.SetEventHandler(handler); }
  int EventFd() const override { return bus_.EventFd(); }
  void DispatchEvents() override { bus_.DispatchEvents(); }

  // Used by the transports: notes any change of appearance, then whether the connection
  // opened at `appearance` still reaches the monitor's present interface.
  bool Current(std::uint64_t appearance);
  std::uint64_t appearance() const { return appearance_; }
  void Write(bool reading, const ExchangeRecord& record);

  // Marks the place of the user's hands in the script; call it just before they act.
  void BeginUserAction();

  std::vector<std::uint8_t> Script() const { return writer_.Bytes(); }

 private:
  std::uint8_t Observe();
  void Follow();

  sim::EmulatedBus& bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;
  std::uint8_t normal_;
  std::uint8_t loader_;
  ScriptWriter writer_;
  std::uint8_t shown_;
  std::uint64_t appearance_ = 1;
  std::int64_t lastExchangeMs_ = 0;
};

}  // namespace lf::fuzz
