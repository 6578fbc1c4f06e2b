// Pieces shared by the layout readers and writers.
#pragma once

#include <cstdint>
#include <span>

#include "updatefile/update_objects.h"

namespace lf {

// True when [offset, offset + size) lies inside a buffer of `length` bytes.
inline bool RangeFits(std::uint64_t offset, std::uint64_t size, std::size_t length) {
  return offset <= length && size <= length - offset;
}

// The size of a sub-image as laid out in a block: its header and its payload.
std::uint64_t SubImageLayoutSize(const CSubImage& image);
// The size of a block as laid out: its header and its sub-images.
std::uint64_t BlockLayoutSize(const CFirmwareBlock& block);
// Writes the sub-image's header at `out`, which has kSubImageHeaderSize bytes of zeros; its
// payload follows the header.
void WriteSubImageHeader(const CSubImage& image, std::uint8_t* out);
// Copies `bytes` into storage of their own.
PayloadBytes CopyPayload(std::span<const std::uint8_t> bytes);

}  // namespace lf
