// One feature transfer as the emulated monitor saw it, for tests that assert the sequence
// of a protocol.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hid/hid_transport.h"

namespace lf::sim {

enum class Direction { kGet, kSet };

struct JournalEntry {
  std::uint64_t exchange = 0;  // counts from 1 over the monitor's life
  std::uint8_t reportId = 0;
  // The control the report carries; 0 for a report that carries several controls (a
  // monitor without report IDs) or none (an unknown report ID).
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  Direction direction = Direction::kGet;
  std::vector<std::uint8_t> data;  // the report's data bytes as transferred, without the ID
  std::int64_t timeMs = 0;         // clock time of the exchange
  hid::TransferResult result = hid::TransferResult::kOk;
};

}  // namespace lf::sim
