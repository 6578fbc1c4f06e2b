// The block channel: a 10-byte header names a block, then the block's bytes travel through
// a 128-byte window, one feature exchange per window. Used for the main firmware image and
// for reading the version words. Every failed exchange gives kErrNoResponse.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

inline constexpr std::string_view kBlockFirmware = "AIC653";  // parameter: block index
inline constexpr std::string_view kBlockVersion = "VER000";   // parameter: sub-record
inline constexpr std::uint32_t kBlockWindowBytes = 128;

// Writes the header: the six command characters, the parameter (16 bits, low byte first)
// and two zero bytes. A text of any other length than six gives kErrInvalid.
ResultCode WriteBlockHeader(CHidDevice* device, std::string_view text, std::uint16_t parameter);

// The block size in bytes and the largest number of blocks the monitor takes. A monitor
// that reports a block size of 0 did not answer usably: kErrNoResponse.
ResultCode ReadBlockInfo(CHidDevice* device, std::uint16_t* blockSize, std::uint16_t* maxBlocks);

// Writes firmware block index from n bytes of data; the last window is padded with zeros.
// A block of 0 bytes sends only the header (data may then be null).
ResultCode WriteBlock(CHidDevice* device, std::uint16_t index, const std::uint8_t* data,
                      std::uint32_t n);

// Reads n bytes of the named block into dest.
ResultCode ReadBlock(CHidDevice* device, std::string_view text, std::uint16_t parameter,
                     std::uint8_t* dest, std::uint32_t n);

}  // namespace lf
