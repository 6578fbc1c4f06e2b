// Blowfish with the half packing of update files: each 8-byte block is a left and a right
// half, each read and written as a little-endian 32-bit number. ECB mode only; the last
// block of a buffer is padded with zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "updatefile/blowfish_tables.h"

namespace lf {

inline constexpr std::size_t kCipherBlockSize = 8;

constexpr std::size_t RoundUpToCipherBlock(std::size_t length) {
  return (length + kCipherBlockSize - 1) / kCipherBlockSize * kCipherBlockSize;
}

class Blowfish {
 public:
  // Runs the key schedule; the key is taken byte for byte (1 to 56 bytes are meaningful;
  // an empty key leaves the initial tables unmixed).
  explicit Blowfish(std::span<const std::uint8_t> key);

  void EncipherBlock(std::uint8_t* block) const;
  void DecipherBlock(std::uint8_t* block) const;

  // Enciphers `plain` into `out`, which must hold RoundUpToCipherBlock(plain.size())
  // bytes; the bytes of the last block past the plaintext are zero. Returns that length
  // (0 for an empty plaintext), or 0 when `out` is too small (nothing is written then).
  std::size_t Encipher(std::span<const std::uint8_t> plain, std::span<std::uint8_t> out) const;

  // Deciphers every whole block of `cipher` into `out` (at least as long); `out` may be
  // the same buffer. Returns the number of bytes deciphered, or 0 when `out` is too small.
  std::size_t Decipher(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> out) const;

 private:
  std::uint32_t Round(std::uint32_t x) const {
    std::uint32_t h = s_[x >> 24] + s_[256 + ((x >> 16) & 0xFF)];
    return (h ^ s_[512 + ((x >> 8) & 0xFF)]) + s_[768 + (x & 0xFF)];
  }
  void EncipherHalves(std::uint32_t& left, std::uint32_t& right) const;
  template <std::size_t Lanes>
  void DecipherLanes(const std::uint8_t* in, std::uint8_t* out) const;

  std::array<std::uint32_t, kBlowfishRounds + 2> p_;
  std::array<std::uint32_t, 4 * 256> s_;
};

}  // namespace lf
