// Sub-image 1 through the block channel: written block by block, then read back and
// compared.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_device.h"
#include "protocol/progress.h"

namespace lf {

// Writes n bytes of data as blocks of the monitor's block size, one progress step per
// block, then reads every block back (one step each) and compares. Blocks are numbered
// from 0 up to n / size; when n is a multiple of the size the last block is empty and
// sends only its header. kErrInvalid for null data, kErrImageTooLarge when n exceeds block
// size times block count, kErrReadBackMismatch when the read-back differs.
ResultCode WriteBlockImage(CHidDevice* device, const std::uint8_t* data, std::uint32_t n,
                           ProgressCallback callback, ProgressRecord* record);

}  // namespace lf
