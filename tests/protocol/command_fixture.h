// A monitor on the emulated bus, opened as a CHidWin, in virtual time: the peer every
// command test talks to. The journal of the monitor shows what went over the wire.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_record.h"
#include "device/hid_win.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "protocol/progress.h"
#include "sim/emulated_bus.h"

namespace lf::testing {

// One exchange, reduced to what the protocol fixes: direction, control and data bytes.
struct Exchange {
  sim::Direction direction = sim::Direction::kGet;
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  friend bool operator==(const Exchange&, const Exchange&) = default;
};

inline Exchange Get(std::uint16_t page, std::uint16_t usage) {
  return {sim::Direction::kGet, page, usage};
}
inline Exchange Set(std::uint16_t page, std::uint16_t usage) {
  return {sim::Direction::kSet, page, usage};
}

inline void PrintTo(const Exchange& e, std::ostream* os) {
  *os << (e.direction == sim::Direction::kGet ? "Get " : "Set ") << std::hex << e.page << ":"
      << e.usage;
}

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() { hid::InstallHidBus(&bus_); }
  ~CommandTest() override {
    device_.reset();
    hid::InstallHidBus(nullptr);
  }

  // Connects a monitor and opens its interface in the given mode; clears the journal.
  CHidWin* Connect(const sim::MonitorConfig& config = {}) {
    monitor_ = bus_.AddMonitor(config);
    return Reopen(sim::MonitorMode::kNormal);
  }

  CHidWin* Reopen(sim::MonitorMode mode) {
    device_.reset();
    auto record = std::make_unique<HidDeviceRecord>();
    if (!OpenHidRecord(record.get(), bus_.PathOf(*monitor_, mode), false, false)) {
      ADD_FAILURE() << "the monitor's interface did not open";
      return nullptr;
    }
    device_ = std::make_unique<CHidWin>(std::move(record));
    Mark();
    return device_.get();
  }

  // The exchange number of the monitor's last exchange (0 before the first).
  std::uint64_t LastExchange() {
    const std::vector<sim::JournalEntry> journal = monitor_->Journal();
    return journal.empty() ? 0 : journal.back().exchange;
  }
  // From here on, Journal() and Exchanges() show only the exchanges that follow.
  void Mark() { mark_ = LastExchange(); }
  // The n-th exchange from now (1: the next one) is refused.
  void FailExchangeFromNow(std::uint64_t n) {
    sim::FaultPlan faults;
    faults.failExchange = LastExchange() + n;
    monitor_->SetFaults(faults);
  }

  std::vector<sim::JournalEntry> Journal() {
    std::vector<sim::JournalEntry> entries;
    for (sim::JournalEntry& entry : monitor_->Journal()) {
      if (entry.exchange > mark_) {
        entries.push_back(std::move(entry));
      }
    }
    return entries;
  }

  std::vector<Exchange> Exchanges() {
    std::vector<Exchange> exchanges;
    for (const sim::JournalEntry& entry : Journal()) {
      exchanges.push_back({entry.direction, entry.page, entry.usage});
    }
    return exchanges;
  }

  // The data of every write the monitor took, in order.
  std::vector<std::vector<std::uint8_t>> Writes() {
    std::vector<std::vector<std::uint8_t>> writes;
    for (const sim::JournalEntry& entry : Journal()) {
      if (entry.direction == sim::Direction::kSet) {
        writes.push_back(entry.data);
      }
    }
    return writes;
  }

  std::int64_t Now() { return clock_.clock().NowMs(); }

  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;
  std::unique_ptr<CHidWin> device_;
  std::uint64_t mark_ = 0;
};

// The 4 bytes of a 32-bit value as it travels, low byte first.
inline std::vector<std::uint8_t> ValueBytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A progress callback that counts the steps forward it was told.
struct StepCounter {
  static void Count(ProgressRecord* record) {
    auto* self = static_cast<StepCounter*>(record->owner);
    self->steps += record->direction == 1 ? record->amount : -record->amount;
  }
  int steps = 0;
};

}  // namespace lf::testing
