// Little-endian bit fields in report buffers: bit 0 is the lowest bit of byte 0.
#pragma once

#include <cstdint>

namespace lf::hid {

// A field of up to 32 bits starting at bit; the caller keeps it inside the buffer.
std::uint32_t ReadBits(const std::uint8_t* buffer, std::uint32_t bit, std::uint32_t size);
void WriteBits(std::uint8_t* buffer, std::uint32_t bit, std::uint32_t size, std::uint32_t value);

// Copies count bits starting at bit into out, packed from out's bit 0; the last byte's
// unused high bits are cleared.
void CopyBitsOut(const std::uint8_t* buffer, std::uint32_t bit, std::uint32_t count,
                 std::uint8_t* out);

}  // namespace lf::hid
