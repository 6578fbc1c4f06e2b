#include "transfer/transfer_block_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "protocol/block_channel.h"
#include "transfer/transfer_stop.h"

namespace lf {

namespace {

// The block size, after checking that n bytes fit the monitor's capacity. The capacity is
// computed in 64 bits so that a large block count cannot wrap it.
ResultCode ReadFittingBlockSize(CHidDevice* device, std::uint32_t n, std::uint32_t* size) {
  std::uint16_t blockSize = 0;
  std::uint16_t blockCount = 0;
  const ResultCode code = ReadBlockInfo(device, &blockSize, &blockCount);
  if (Failed(code)) {
    return code;
  }
  if (blockSize == 0) {
    return kErrNoResponse;  // a size of 0 would never move through the image
  }
  if (std::uint64_t{n} > std::uint64_t{blockSize} * blockCount) {
    return kErrImageTooLarge;
  }
  *size = blockSize;
  return kResultOk;
}

constexpr std::uint32_t kProgressUnitShift = 9;  // progress counts 512-byte units

// Calls piece(index, offset, length) for every block of an n-byte image; stops at the first
// failure. After each block the pass has reported the 512-byte units it covered so far, and
// after the last block (n >> 9) + 1 in all, whatever the block size.
template <typename Piece>
ResultCode ForEachBlock(std::uint32_t n, std::uint32_t size, ProgressCallback callback,
                        ProgressRecord* record, Piece piece) {
  std::uint64_t reported = 0;
  for (std::uint64_t offset = 0, index = 0; offset <= n; offset += size, ++index) {
    if (TransferStopped()) {
      return kTransferStopped;
    }
    const auto start = static_cast<std::uint32_t>(offset);
    const std::uint32_t length = std::min(n - start, size);
    const ResultCode code = piece(static_cast<std::uint16_t>(index), start, length);
    if (Failed(code)) {
      return code;
    }
    const bool last = offset + size > n;
    const std::uint64_t covered =
        last ? (n >> kProgressUnitShift) + 1 : (offset + size) >> kProgressUnitShift;
    ReportProgressSteps(callback, record, static_cast<int>(covered - reported));
    reported = covered;
  }
  return kResultOk;
}

}  // namespace

ResultCode CheckBlockCapacity(CHidDevice* device, std::uint32_t n) {
  std::uint32_t size = 0;
  return ReadFittingBlockSize(device, n, &size);
}

ResultCode WriteBlockImage(CHidDevice* device, const std::uint8_t* data, std::uint32_t n,
                           ProgressCallback callback, ProgressRecord* record) {
  if (data == nullptr) {
    return kErrInvalid;
  }
  std::uint32_t size = 0;
  ResultCode code = ReadFittingBlockSize(device, n, &size);
  if (Failed(code)) {
    return code;
  }
  code = ForEachBlock(n, size, callback, record,
                      [&](std::uint16_t index, std::uint32_t offset, std::uint32_t length) {
                        return WriteBlock(device, index, data + offset, length);
                      });
  if (Failed(code)) {
    return code;
  }

  code = ReadFittingBlockSize(device, n, &size);
  if (Failed(code)) {
    return code;
  }
  // One byte at least, so that an empty image still has a destination for its header block.
  std::vector<std::uint8_t> readBack(std::max<std::uint32_t>(n, 1), 0);
  code = ForEachBlock(n, size, callback, record,
                      [&](std::uint16_t index, std::uint32_t offset, std::uint32_t length) {
                        return ReadBlock(device, kBlockFirmware, index, readBack.data() + offset,
                                         length);
                      });
  if (Failed(code)) {
    return code;
  }
  if (n > 0 && std::memcmp(readBack.data(), data, n) != 0) {
    return kErrReadBackMismatch;
  }
  return kResultOk;
}

}  // namespace lf
