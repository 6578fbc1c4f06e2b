// Sub-image 1 through the block channel: written block by block, then read back and
// compared.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_device.h"
#include "protocol/progress.h"

namespace lf {

// Writes n bytes of data as blocks of the monitor's block size, then reads every block
// back and compares. Blocks are numbered from 0 up to n / size; when n is a multiple of the
// size the last block is empty and sends only its header. Progress moves in 512-byte
// units whatever the block size: each pass reports (n >> 9) + 1 steps, as many as the
// progress range counts. kErrInvalid for null data, kErrImageTooLarge when n exceeds block
// size times block count, kErrReadBackMismatch when the read-back differs.
ResultCode WriteBlockImage(CHidDevice* device, const std::uint8_t* data, std::uint32_t n,
                           ProgressCallback callback, ProgressRecord* record);

// Whether an n-byte sub-image fits the monitor's block channel (block size times block
// count), asked before anything is written: kErrImageTooLarge when it does not, the
// channel's codes when the monitor cannot tell.
ResultCode CheckBlockCapacity(CHidDevice* device, std::uint32_t n);

}  // namespace lf
