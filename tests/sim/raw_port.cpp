/*
 * Sends and receives raw feature reports for one emulated monitor in one mode. Every call looks up
 * the report ID of a page and usage in that mode's layout and puts it in byte 0 of a buffer. It
 * then hands the buffer to the transport opened in the constructor. 32-bit values go through the
 * array calls as four little-endian bytes, and a block header is a fixed 10-byte array. Failed
 * lookups and failed reads are recorded as gtest expectations, so the test goes on.
 */
#include "tests/sim/raw_port.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lf::sim {

// monitor_ is declared before transport_, so it is already moved in when the initializer calls
// monitor_->Open.
RawPort::RawPort(std::shared_ptr<EmulatedMonitor> monitor, MonitorMode mode)
    : monitor_(std::move(monitor)), mode_(mode), transport_(monitor_->Open(mode)) {}

std::uint8_t RawPort::ReportIdOf(std::uint16_t page, std::uint16_t usage) const {
  const ControlPlacement* placement = monitor_->LayoutOf(mode_).Find(page, usage);
  EXPECT_NE(placement, nullptr) << std::hex << page << ":" << usage;
  // After recording the failure, 0xEE is still returned so the transfer can go out and its result
  // can be checked.
  return placement != nullptr ? placement->reportId : 0xEE;
}

hid::TransferResult RawPort::GetValue(std::uint16_t page, std::uint16_t usage,
                                      std::uint32_t* value) {
  std::vector<std::uint8_t> data;
  // GetArray always resizes data to 4 zero bytes, so the indexing below stays in range. A failed
  // read yields 0.
  hid::TransferResult result = GetArray(page, usage, 4, &data);
  *value = static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16) |
           static_cast<std::uint32_t>(data[3]) << 24;
  return result;
}

hid::TransferResult RawPort::SetValue(std::uint16_t page, std::uint16_t usage,
                                      std::uint32_t value) {
  // Little-endian: 0x12345678 becomes 78 56 34 12.
  std::uint8_t data[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                          static_cast<std::uint8_t>(value >> 16),
                          static_cast<std::uint8_t>(value >> 24)};
  return SetArray(page, usage, data);
}

hid::TransferResult RawPort::GetArray(std::uint16_t page, std::uint16_t usage, std::size_t length,
                                      std::vector<std::uint8_t>* data) {
  // Byte 0 carries the report ID and the payload follows it, so the buffer is one byte longer than
  // the data.
  std::vector<std::uint8_t> report(length + 1, 0);
  report[0] = ReportIdOf(page, usage);
  std::size_t received = 0;
  hid::TransferResult result = transport_->GetFeature(report, &received);
  // Zero-filled before the copy, so a failed or short read leaves zeros in the bytes that were not
  // received.
  data->assign(length, 0);
  if (result == hid::TransferResult::kOk) {
    EXPECT_EQ(report[0], ReportIdOf(page, usage));
    // received counts the ID byte, so payload bytes 1..received-1 are copied: length 4 with
    // received 5 copies 4 bytes.
    std::copy(report.begin() + 1, report.begin() + static_cast<std::ptrdiff_t>(received),
              data->begin());
  }
  return result;
}

hid::TransferResult RawPort::SetArray(std::uint16_t page, std::uint16_t usage,
                                      std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> report(data.size() + 1);
  report[0] = ReportIdOf(page, usage);
  std::copy(data.begin(), data.end(), report.begin() + 1);
  return transport_->SetFeature(report);
}

hid::TransferResult RawPort::SetBlockHeader(const char* text, std::uint16_t parameter) {
  std::uint8_t header[10] = {};
  // Exactly 6 bytes are copied, so text must point to at least 6 bytes. Bytes 8 and 9 stay zero.
  std::memcpy(header, text, 6);
  // The parameter is stored little-endian: 0x0102 gives header[6]=0x02 and header[7]=0x01.
  header[6] = static_cast<std::uint8_t>(parameter);
  header[7] = static_cast<std::uint8_t>(parameter >> 8);
  return SetArray(usage::kPageTransfer, usage::kBlockHeader, header);
}

std::uint32_t RawPort::Value(std::uint16_t page, std::uint16_t usage) {
  std::uint32_t value = 0;
  // EXPECT rather than ASSERT, so the test keeps running. A failed read returns 0.
  EXPECT_EQ(GetValue(page, usage, &value), hid::TransferResult::kOk);
  return value;
}

}  // namespace lf::sim
