// Sub-images 2 and 3 through the loader channel, while the monitor runs its loader. The
// image bytes are indexed by monitor address: byte k of the image goes to address k.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_device.h"
#include "protocol/progress.h"

namespace lf {

// Chunks always carry 512 bytes. Where a chunk reaches past the end of the image, the rest
// is filled with zeros: nothing is read past the image, and the filled bytes add nothing to
// a byte sum, so the loader's checksums agree with the image's whether the loader counts the
// region or whole chunks.
inline constexpr std::uint8_t kLoaderFillByte = 0x00;

// The holder of the device during a loader image write: one write at a time.
class LoaderGuard {
 public:
  bool TryHold(CHidDevice* device);
  void Release() {
    held_ = false;
    holder_ = nullptr;
  }
  bool IsHeld() const { return held_; }
  CHidDevice* Holder() const { return holder_; }

 private:
  bool held_ = false;
  CHidDevice* holder_ = nullptr;
};

// An image and where the progress goes while it is written.
struct LoaderImage {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  ProgressCallback callback = nullptr;
  ProgressRecord* record = nullptr;
};

// Writes the region from..to (inclusive) in 512-byte chunks, one progress step each, and
// compares the loader's region checksum with the image bytes of the region
// (kErrRegionChecksum). kErrInvalid for a target other than 0 or 1, null data or to below
// from.
ResultCode WriteLoaderRegion(CHidDevice* device, std::uint32_t target, const LoaderImage& image,
                             std::uint32_t from, std::uint32_t to);

// Selects the target (0 or 1), prepares the loader, writes the fixed region 0..4095 and the
// region start..end, then compares the loader's checksum of the whole image
// (kErrImageChecksum). kErrLoaderBusy while guard is held by another write.
ResultCode WriteLoaderImage(LoaderGuard& guard, CHidDevice* device, std::uint32_t target,
                            const LoaderImage& image, std::uint32_t start, std::uint32_t end);

// The negative byte sum of the image bytes at addresses from..to (inclusive); addresses
// past the end of the image hold the fill and add nothing.
std::uint16_t LoaderRegionSum(const LoaderImage& image, std::uint32_t from, std::uint32_t to);

}  // namespace lf
