/*
 * Emulates a two-target flash loader as byte vectors that grow on demand up to the highest written
 * end. A parallel mask records which addresses were written since the last prepare. The expected
 * order is SelectTarget, Prepare(2), then SetAddress and WriteChunk repeatedly, and finally the
 * sums.
 */
#include "sim/loader_channel.h"

#include <algorithm>

namespace lf::sim {

LoaderChannel::LoaderChannel(std::size_t flashBytes) : flashBytes_(flashBytes) {}

bool LoaderChannel::RestoreFlash(std::size_t target, std::span<const std::uint8_t> kept) {
  if (target > 1 || kept.size() > flashBytes_) {
    return false;
  }
  flash_[target].assign(kept.begin(), kept.end());
  // Restored bytes are marked unwritten, so ImageSum ignores them until they are written again.
  written_[target].assign(kept.size(), false);
  return true;
}

bool LoaderChannel::SelectTarget(std::uint32_t target) {
  if (target > 1) {
    return false;
  }
  target_ = target;
  prepared_ = false;
  return true;
}

bool LoaderChannel::Prepare(std::uint32_t value) {
  if (value != 2) {
    return false;
  }
  std::vector<std::uint8_t>& flash = flash_[target_];
  // This erases only the bytes grown so far; the vector never shrinks.
  std::fill(flash.begin(), flash.end(), 0xFF);
  written_[target_].assign(flash.size(), false);
  prepared_ = true;
  regionByteSum_ = 0;
  return true;
}

bool LoaderChannel::BeginRegion(std::uint32_t value) {
  if (value != 0) {
    return false;
  }
  regionByteSum_ = 0;
  return true;
}

bool LoaderChannel::SetAddress(std::span<const std::uint8_t> address) {
  // The address is little-endian, and its fourth byte must be 0. For example, 00 02 01 00 gives
  // 0x010200. Any bytes past the fourth are ignored.
  if (address.size() < 4 || address[3] != 0) {
    return false;
  }
  address_ = static_cast<std::uint32_t>(address[0] | (address[1] << 8) | (address[2] << 16));
  return true;
}

bool LoaderChannel::WriteChunk(std::span<const std::uint8_t> chunk) {
  // With 1 MiB of flash, address 0xFFE00 gives end 0x100000, which is accepted. Only the first 512
  // bytes of a longer chunk are used.
  std::size_t end = static_cast<std::size_t>(address_) + kLoaderChunkLength;
  if (!prepared_ || chunk.size() < kLoaderChunkLength || end > flashBytes_) {
    return false;
  }
  std::vector<std::uint8_t>& flash = flash_[target_];
  std::vector<bool>& written = written_[target_];
  if (flash.size() < end) {
    flash.resize(end, 0xFF);
    written.resize(end, false);
  }
  for (std::size_t i = 0; i < kLoaderChunkLength; ++i) {
    flash[address_ + i] = chunk[i];
    written[address_ + i] = true;
    regionByteSum_ += chunk[i];
  }
  address_ = static_cast<std::uint32_t>(end);
  return true;
}

std::uint16_t LoaderChannel::RegionSum() const {
  // This is the two's-complement negation modulo 2^16. For example, a sum of 0x1234 gives 0xEDCC,
  // and the two added together give 0.
  return static_cast<std::uint16_t>((0u - regionByteSum_) & 0xFFFFu);
}

std::uint16_t LoaderChannel::ImageSum() const {
  const std::vector<std::uint8_t>& flash = flash_[target_];
  const std::vector<bool>& written = written_[target_];
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < flash.size(); ++i) {
    sum += written[i] ? flash[i] : 0u;
  }
  return static_cast<std::uint16_t>((0u - sum) & 0xFFFFu);
}

// Flash contents and the written masks survive this reset.
void LoaderChannel::ResetVolatile() {
  target_ = 0;
  prepared_ = false;
  address_ = 0;
  regionByteSum_ = 0;
}

}  // namespace lf::sim
