/*
 * Implements the Blowfish key schedule and block cipher over the tables in p_ and s_, reading each
 * block's halves as little-endian words. Encipher pads the last block with zeros and works one
 * block at a time; Decipher drops any trailing partial block and runs eight blocks at once through
 * DecipherLanes, finishing leftovers singly.
 */
#include "updatefile/blowfish.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

namespace lf {

Blowfish::Blowfish(std::span<const std::uint8_t> key) : p_(kBlowfishInitialP), s_{} {
  for (std::size_t box = 0; box < 4; ++box) {
    std::memcpy(&s_[256 * box], kBlowfishInitialS[box].data(), 256 * sizeof(std::uint32_t));
  }
  // The guard also keeps the cyclic key index from taking a remainder by zero when the key is
  // empty.
  if (!key.empty()) {
    // Key bytes are taken cyclically, most significant byte of each word first.
    std::size_t k = 0;
    for (std::uint32_t& word : p_) {
      std::uint32_t mixed = 0;
      for (int i = 0; i < 4; ++i) {
        mixed = (mixed << 8) | key[k];
        k = (k + 1) % key.size();
      }
      word ^= mixed;
    }
  }
  // Starting from an all-zero block, each output replaces the next pair of entries, and the next
  // encipherment already uses the updated tables, so P is filled before S and in order.
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  for (std::size_t i = 0; i < p_.size(); i += 2) {
    EncipherHalves(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (std::size_t i = 0; i < s_.size(); i += 2) {
    EncipherHalves(left, right);
    s_[i] = left;
    s_[i + 1] = right;
  }
}

void Blowfish::EncipherHalves(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left ^ p_[0];
  std::uint32_t r = right;
  // Two rounds per pass; the final swap of halves is folded into the assignments below, which add
  // P[17].
  for (std::size_t i = 1; i < kBlowfishRounds; i += 2) {
    r ^= Round(l) ^ p_[i];
    l ^= Round(r) ^ p_[i + 1];
  }
  left = r ^ p_[kBlowfishRounds + 1];
  right = l;
}

void Blowfish::EncipherBlock(std::uint8_t* block) const {
  std::uint32_t left = LoadLe32(block);
  std::uint32_t right = LoadLe32(block + 4);
  EncipherHalves(left, right);
  StoreLe32(block, left);
  StoreLe32(block + 4, right);
}

void Blowfish::DecipherBlock(std::uint8_t* block) const {
  DecipherLanes<1>(block, block);
}

// Deciphers `Lanes` independent blocks side by side: one block's S-box loads wait on the
// previous round of that block only, so the loads of the other lanes fill the wait.
template <std::size_t Lanes>
void Blowfish::DecipherLanes(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t l[Lanes];
  std::uint32_t r[Lanes];
  for (std::size_t j = 0; j < Lanes; ++j) {
    // Deciphering applies P in reverse: P[17] first, then P[16] down to P[1] in pairs, P[0] at the
    // end.
    l[j] = LoadLe32(in + 8 * j) ^ p_[kBlowfishRounds + 1];
    r[j] = LoadLe32(in + 8 * j + 4);
  }
  for (std::size_t i = kBlowfishRounds; i > 1; i -= 2) {
    const std::uint32_t pOdd = p_[i];
    const std::uint32_t pEven = p_[i - 1];
#pragma GCC unroll 16
    for (std::size_t j = 0; j < Lanes; ++j) {
      r[j] ^= Round(l[j]) ^ pOdd;
    }
#pragma GCC unroll 16
    for (std::size_t j = 0; j < Lanes; ++j) {
      l[j] ^= Round(r[j]) ^ pEven;
    }
  }
  // Every lane is read before any is written, which lets `out` be the same buffer as `in`.
  for (std::size_t j = 0; j < Lanes; ++j) {
    StoreLe32(out + 8 * j, r[j] ^ p_[0]);
    StoreLe32(out + 8 * j + 4, l[j]);
  }
}

std::size_t Blowfish::Encipher(std::span<const std::uint8_t> plain,
                               std::span<std::uint8_t> out) const {
  const std::size_t length = RoundUpToCipherBlock(plain.size());
  if (out.size() < length) {
    return 0;
  }
  for (std::size_t at = 0; at < length; at += kCipherBlockSize) {
    std::uint8_t block[kCipherBlockSize] = {};
    // The final block copies only the plaintext's remaining bytes: for 13 bytes the length is 16,
    // and the second block gets 5 bytes and 3 zeros.
    std::memcpy(block, plain.data() + at, std::min(kCipherBlockSize, plain.size() - at));
    EncipherBlock(block);
    std::memcpy(out.data() + at, block, kCipherBlockSize);
  }
  return length;
}

std::size_t Blowfish::Decipher(std::span<const std::uint8_t> cipher,
                               std::span<std::uint8_t> out) const {
  constexpr std::size_t kLanes = 8;
  constexpr std::size_t kStride = kLanes * kCipherBlockSize;
  const std::size_t length = cipher.size() / kCipherBlockSize * kCipherBlockSize;
  if (out.size() < length) {
    return 0;
  }
  std::size_t at = 0;
  // For 80 bytes, one pass handles the first 64 and the loop below the last two blocks.
  for (; at + kStride <= length; at += kStride) {
    DecipherLanes<kLanes>(cipher.data() + at, out.data() + at);
  }
  for (; at < length; at += kCipherBlockSize) {
    DecipherLanes<1>(cipher.data() + at, out.data() + at);
  }
  return length;
}

}  // namespace lf
