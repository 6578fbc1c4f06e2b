// The 32-bit control access every monitor command uses: the item form first, then the raw
// 5-byte form for controls the descriptor declares only as buttons.
#include "device/hid_device.h"

namespace lf {

ResultCode ReadFeatureValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                            std::uint32_t* value) {
  if (device == nullptr || value == nullptr) {
    return kErrFailed;
  }
  if (Succeeded(device->GetFeatureValue(page, usage, value))) {
    return kResultOk;
  }
  return Succeeded(device->GetFeatureRaw32(page, usage, value)) ? kResultOk : kErrFailed;
}

ResultCode WriteFeatureValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                             std::uint32_t value) {
  if (device == nullptr) {
    return kErrFailed;
  }
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  if (Succeeded(device->SetFeatureValue(page, usage, bytes))) {
    return kResultOk;
  }
  return Succeeded(device->SetFeatureRaw32(page, usage, value)) ? kResultOk : kErrFailed;
}

}  // namespace lf
