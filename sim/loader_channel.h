// The monitor's side of the loader channel, served while the loader runs: select a flash
// target, prepare (erase) it, then regions of 512-byte chunks at a 24-bit start address,
// each closed by a region check sum, and a check sum over the whole image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lf::sim {

inline constexpr std::size_t kLoaderChunkLength = 512;

class LoaderChannel {
 public:
  explicit LoaderChannel(std::size_t flashBytes);

  // Each returns false when the loader refuses the access (the transfer fails).
  bool SelectTarget(std::uint32_t target);
  bool Prepare(std::uint32_t value);  // 2 erases the selected target
  bool BeginRegion(std::uint32_t value);
  bool SetAddress(std::span<const std::uint8_t> address);
  bool WriteChunk(std::span<const std::uint8_t> chunk);

  // Negative byte sum of the chunks written since the region began.
  std::uint16_t RegionSum() const;
  // Negative byte sum of the selected target's flash bytes written since it was prepared,
  // each address counted once however often it was written (never-written gaps do not
  // count).
  std::uint16_t ImageSum() const;

  std::uint32_t Target() const { return target_; }
  std::uint32_t Address() const { return address_; }
  void ResetVolatile();
  // The target's flash as far as it was ever written (erased bytes read 0xFF).
  const std::vector<std::uint8_t>& Flash(std::size_t target) const { return flash_[target]; }
  // Puts back a target's flash kept from an earlier life; false when it is larger than the
  // flash.
  bool RestoreFlash(std::size_t target, std::span<const std::uint8_t> kept);

 private:
  std::size_t flashBytes_;
  std::array<std::vector<std::uint8_t>, 2> flash_;
  std::array<std::vector<bool>, 2> written_;  // per address, since the last prepare
  std::uint32_t target_ = 0;
  bool prepared_ = false;
  std::uint32_t address_ = 0;
  std::uint32_t regionByteSum_ = 0;
};

}  // namespace lf::sim
