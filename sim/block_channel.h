// The monitor's side of the block channel: a 10-byte header selects a firmware block
// ("AIC653", block index) or a version block ("VER000", selector), then 128-byte windows
// move the block's bytes. The firmware blocks live in the sub-image 1 flash, which keeps
// its contents across power cycles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/monitor_config.h"

namespace lf::sim {

inline constexpr std::size_t kBlockWindowLength = 128;

class BlockChannel {
 public:
  BlockChannel(std::uint16_t blockSize, std::uint16_t blockCount);

  // Each returns false when the monitor refuses the access (the transfer fails).
  bool WriteHeader(std::span<const std::uint8_t> header);
  bool ReadInfo(std::span<std::uint8_t> out) const;
  bool WriteWindow(std::span<const std::uint8_t> window);
  // Version blocks report the running version words.
  bool ReadWindow(std::span<std::uint8_t> out, const VersionWords& running);
  std::span<const std::uint8_t> LastHeader() const { return lastHeader_; }

  // Forgets the selected block (power loss or restart); the flash stays.
  void ResetVolatile();
  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  // Puts back flash kept from an earlier life (the rest reads erased); false when it is
  // larger than the flash.
  bool RestoreFlash(std::span<const std::uint8_t> kept);

 private:
  enum class Selection { kNone, kFirmwareBlock, kVersionBlock };

  // Where the current window lies in the flash; false past the block.
  bool WindowRange(std::size_t* begin, std::size_t* end) const;

  std::uint16_t blockSize_;
  std::uint16_t blockCount_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> lastHeader_ = std::vector<std::uint8_t>(10, 0);
  Selection selection_ = Selection::kNone;
  std::uint16_t parameter_ = 0;
  std::size_t window_ = 0;  // windows moved since the header
};

}  // namespace lf::sim
