/*
 * Moves blocks through the channel page. Every transfer first writes the 10-byte header naming a
 * block, then moves the data in fixed 128-byte window exchanges. ReadBlockInfo, WriteBlock and
 * ReadBlock all begin with WriteBlockHeader, so the window exchanges that follow always apply to
 * the block just named. The info read follows a firmware header with parameter 0.
 */
#include "protocol/block_channel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/byte_order.h"
#include "protocol/monitor_usages.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

constexpr std::uint32_t kHeaderBytes = 10;
// Only bytes 6 to 9 of the 16-byte info answer are used: the block size at 6 and the block count
// at 8, both low byte first.
constexpr std::uint32_t kInfoBytes = 16;

}  // namespace

ResultCode WriteBlockHeader(CHidDevice* device, std::string_view text, std::uint16_t parameter) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (text.size() != 6) {
    return kErrInvalid;
  }
  // Bytes 8 and 9 stay zero because header{} value-initialises the array and only bytes 0 to 7 are
  // written.
  std::array<std::uint8_t, kHeaderBytes> header{};
  std::memcpy(header.data(), text.data(), text.size());
  StoreLe16(&header[6], parameter);
  return WriteArray(device, usage::kPageChannel, usage::kBlockHeader, header.data(), kHeaderBytes);
}

ResultCode ReadBlockInfo(CHidDevice* device, std::uint16_t* blockSize, std::uint16_t* maxBlocks) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (blockSize == nullptr || maxBlocks == nullptr) {
    return kErrInvalid;
  }
  *blockSize = 0;
  *maxBlocks = 0;
  ResultCode code = WriteBlockHeader(device, kBlockFirmware, 0);
  if (Failed(code)) {
    return code;
  }
  std::array<std::uint8_t, kInfoBytes> info{};
  code = ReadArray(device, usage::kPageChannel, usage::kBlockInfo, info.data(), kInfoBytes);
  if (Failed(code)) {
    return code;
  }
  const std::uint16_t size = LoadLe16(&info[6]);
  if (size == 0) {
    return kErrNoResponse;
  }
  *blockSize = size;
  *maxBlocks = LoadLe16(&info[8]);
  return kResultOk;
}

ResultCode WriteBlock(CHidDevice* device, std::uint16_t index, const std::uint8_t* data,
                      std::uint32_t n) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (data == nullptr && n > 0) {
    return kErrInvalid;
  }
  ResultCode code = WriteBlockHeader(device, kBlockFirmware, index);
  // One exchange per window. 300 bytes give windows of 128, 128 and 44, and the last goes out as a
  // full 128-byte window whose other 84 bytes are zero; the loop stops at the first failed write
  // and returns that code.
  for (std::uint32_t remaining = n; Succeeded(code) && remaining > 0;) {
    const std::uint32_t piece = std::min(remaining, kBlockWindowBytes);
    std::array<std::uint8_t, kBlockWindowBytes> window{};
    std::memcpy(window.data(), data, piece);
    code = WriteArray(device, usage::kPageChannel, usage::kBlockWindow, window.data(),
                      kBlockWindowBytes);
    data += piece;
    remaining -= piece;
  }
  return code;
}

ResultCode ReadBlock(CHidDevice* device, std::string_view text, std::uint16_t parameter,
                     std::uint8_t* dest, std::uint32_t n) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (dest == nullptr && n > 0) {
    return kErrInvalid;
  }
  ResultCode code = WriteBlockHeader(device, text, parameter);
  // Only piece bytes of each window reach dest, so dest needs exactly n bytes. A failed read ends
  // the loop and leaves the rest of dest as it was.
  for (std::uint32_t remaining = n; Succeeded(code) && remaining > 0;) {
    const std::uint32_t piece = std::min(remaining, kBlockWindowBytes);
    std::array<std::uint8_t, kBlockWindowBytes> window{};
    code = ReadArray(device, usage::kPageChannel, usage::kBlockWindow, window.data(),
                     kBlockWindowBytes);
    if (Succeeded(code)) {
      std::memcpy(dest, window.data(), piece);
    }
    dest += piece;
    remaining -= piece;
  }
  return code;
}

}  // namespace lf
