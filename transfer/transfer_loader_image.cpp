/*
 * Writes a loader image to the monitor in 512-byte chunks and checks it with byte sums.
 * WriteLoaderImage holds the guard for the whole write, selects the target, prepares the loader
 * and writes the fixed region and then the caller's region through WriteLoaderRegion. That
 * function sets the start address, sends chunks built by FillChunk and compares the loader's
 * region sum with LoaderRegionSum. Last, the loader's sum of the whole image is compared with the
 * image bytes.
 */
#include "transfer/transfer_loader_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "protocol/loader_channel.h"
#include "transfer/transfer_stop.h"
#include "updatefile/negative_byte_sum.h"
#include "updatefile/package_rules.h"

namespace lf {

namespace {

// The 512 bytes at address, filled past the end of the image.
void FillChunk(const LoaderImage& image, std::uint64_t address,
               std::array<std::uint8_t, kLoaderChunkBytes>* chunk) {
  // Filled before the copy so every byte past the image's end holds the fill; an address at or
  // beyond the length gives an all-fill chunk.
  chunk->fill(kLoaderFillByte);
  if (address < image.length) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(image.length - address, chunk->size()));
    std::memcpy(chunk->data(), image.data + address, count);
  }
}

// Releases the guard when the write ends, however it ends.
class GuardHold {
 public:
  explicit GuardHold(LoaderGuard& guard) : guard_(guard) {}
  ~GuardHold() { guard_.Release(); }
  GuardHold(const GuardHold&) = delete;
  GuardHold& operator=(const GuardHold&) = delete;

 private:
  LoaderGuard& guard_;
};

}  // namespace

// A second hold is refused while one is held, even for the same device.
bool LoaderGuard::TryHold(CHidDevice* device) {
  if (held_) {
    return false;
  }
  held_ = true;
  holder_ = device;
  return true;
}

std::uint16_t LoaderRegionSum(const LoaderImage& image, std::uint32_t from, std::uint32_t to) {
  // Invalid or wholly out-of-image ranges give the sum of no bytes.
  if (image.data == nullptr || to < from || from >= image.length) {
    return NegativeByteSum({});
  }
  // Clamped to the last image byte; for length 100 and range 50..600 the sum covers bytes 50 to
  // 99.
  const std::uint32_t last = std::min(to, image.length - 1);
  return NegativeByteSum({image.data + from, std::size_t{last} - from + 1});
}

ResultCode WriteLoaderRegion(CHidDevice* device, std::uint32_t target, const LoaderImage& image,
                             std::uint32_t from, std::uint32_t to) {
  if ((target != 0 && target != 1) || image.data == nullptr || to < from) {
    return kErrInvalid;
  }
  // A failure here skips the chunk loop and is returned below.
  ResultCode code = LoaderBeginRegion(device);
  if (Succeeded(code)) {
    code = LoaderSetAddress(device, from);
  }
  // Chunks covering from..to inclusive, in 64 bits so to = 0xFFFFFFFF cannot wrap; 0..4095 gives
  // (4095 + 512) / 512 = 8 chunks, and 0..0 gives 1.
  const std::uint64_t chunks = (std::uint64_t{to} - from + kLoaderChunkBytes) / kLoaderChunkBytes;
  std::array<std::uint8_t, kLoaderChunkBytes> chunk{};
  for (std::uint64_t k = 0; Succeeded(code) && k < chunks; ++k) {
    if (TransferStopped()) {
      // A stop returns at once, with no checksum read.
      return kTransferStopped;
    }
    FillChunk(image, from + k * kLoaderChunkBytes, &chunk);
    code = LoaderWriteChunk(device, chunk.data());
    if (Succeeded(code)) {
      ReportProgressStep(image.callback, image.record);
    }
  }
  if (Failed(code)) {
    return code;
  }
  std::uint16_t sum = 0;
  code = LoaderReadRegionSum(device, &sum);
  if (Failed(code)) {
    return code;
  }
  return sum == LoaderRegionSum(image, from, to) ? kResultOk : kErrRegionChecksum;
}

ResultCode WriteLoaderImage(LoaderGuard& guard, CHidDevice* device, std::uint32_t target,
                            const LoaderImage& image, std::uint32_t start, std::uint32_t end) {
  if (!guard.TryHold(device)) {
    return kErrLoaderBusy;
  }
  // Made only after TryHold succeeded, so a busy return never releases another write's hold.
  GuardHold hold(guard);
  ResultCode code = SelectLoaderTarget(device, target);
  // A monitor that lacks the selection usage still goes on to be written.
  if (Failed(code) && code != kErrMissingUsage) {
    return code;
  }
  code = LoaderPrepare(device);
  if (Succeeded(code)) {
    code = WriteLoaderRegion(device, target, image, 0, kLoaderFixedRegionEnd);
  }
  if (Succeeded(code)) {
    code = WriteLoaderRegion(device, target, image, start, end);
  }
  if (Failed(code)) {
    return code;
  }
  std::uint16_t sum = 0;
  code = LoaderReadImageSum(device, &sum);
  if (Failed(code)) {
    return code;
  }
  // The expected sum covers the whole image, not only the two regions written.
  const std::uint16_t expected = NegativeByteSum({image.data, image.length});
  return sum == expected ? kResultOk : kErrImageChecksum;
}

}  // namespace lf
