// The loader channel: what a monitor in update mode (running its loader) is told to store
// a secondary firmware image. Every failed exchange gives kErrNoResponse unless noted.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_device.h"
#include "protocol/progress.h"

namespace lf {

inline constexpr std::uint32_t kLoaderChunkBytes = 512;

// Readies the loader for an image.
ResultCode LoaderPrepare(CHidDevice* device);
// Sets the start address of the next chunks (its low 24 bits).
ResultCode LoaderSetAddress(CHidDevice* device, std::uint32_t address);
// Writes one chunk of exactly kLoaderChunkBytes bytes (null data: kErrInvalid).
ResultCode LoaderWriteChunk(CHidDevice* device, const std::uint8_t* data);
// The two steps that restart the monitor out of its loader. The second always gives 0
// after 80 waits of 80 ms, one progress step each, whatever the monitor answers.
ResultCode LoaderRestartStep1(CHidDevice* device);
ResultCode LoaderRestartStep2(CHidDevice* device, ProgressCallback callback,
                              ProgressRecord* record);
// The negative byte sum of the region written since LoaderBeginRegion.
ResultCode LoaderReadRegionSum(CHidDevice* device, std::uint16_t* sum);
ResultCode LoaderBeginRegion(CHidDevice* device);
// The negative byte sum of the whole image.
ResultCode LoaderReadImageSum(CHidDevice* device, std::uint16_t* sum);
// Asks the monitor to switch to its loader, then waits 100 times 100 ms with one progress
// step each, also when the request failed (then kErrNoResponse).
ResultCode RequestUpdateMode(CHidDevice* device, ProgressCallback callback, ProgressRecord* record);
// Chooses which image the loader writes (0 or 1, else kErrInvalid). A loader without the
// choice gives kErrMissingUsage and nothing is written; callers accept that.
ResultCode SelectLoaderTarget(CHidDevice* device, std::uint32_t target);

}  // namespace lf
