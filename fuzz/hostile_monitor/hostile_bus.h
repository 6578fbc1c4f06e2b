// A HID bus with one hostile monitor on it: every feature transfer of the host is answered
// by the next record of the script (any bytes, any length, refusals, a pulled cable), and
// the monitor leaves and comes back, as something else if the script says so, on the
// clock. A transfer on a connection to an earlier appearance answers "not connected" and
// takes no record, like a handle to an unplugged device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/hostile_monitor/exchange_script.h"
#include "platform/hid/hid_bus.h"

namespace lf::fuzz {

class HostileBus : public hid::HidBus {
 public:
  // maxExchanges bounds the transfers one run of the host may start; one more aborts the
  // process with a report (an endless exchange loop).
  HostileBus(std::span<const std::uint8_t> input, std::uint64_t maxExchanges);

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<hid::HidTransport> Open(const std::string& path) override;
  void SetEventHandler(EventHandler handler) override;
  int EventFd() const override { return -1; }
  void DispatchEvents() override {}

  // Used by the transports: the next record for a transfer on the connection opened at
  // generation; null when that connection is gone.
  std::optional<ExchangeRecord> Exchange(std::uint64_t generation, bool reading);
  // The user's hands (a power cycle, a cable plugged in again between two starts of the
  // program): the next record's appearance change, if it has one, happens now.
  void UserAction();

  // Counts the exchanges of a new run of the program from zero.
  void RestartCount() { exchanges_ = 0; }

 private:
  void Appear(const Appearance& appearance);
  void Leave();
  void Apply(const ExchangeRecord& record);

  ExchangeScript script_;
  std::uint64_t maxExchanges_;
  std::uint64_t exchanges_ = 0;
  std::optional<std::uint8_t> presentation_;  // none while the monitor is away
  std::uint64_t generation_ = 0;
  std::uint64_t pathNumber_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lf::fuzz
