/*
 * Emulates the monitor's side of the block channel. WriteHeader selects a firmware or version
 * block with its parameter and resets the window count; each later WriteWindow or ReadWindow moves
 * the next 128-byte window of that block and advances the count. ReadInfo reports the block
 * geometry. The flash is blockSize times blockCount bytes, erased to 0xFF at start; RestoreFlash
 * refills it and ResetVolatile leaves it untouched.
 */
#include "sim/block_channel.h"

#include <algorithm>
#include <string_view>

namespace lf::sim {
namespace {

constexpr std::string_view kFirmwareCommand = "AIC653";
constexpr std::string_view kVersionCommand = "VER000";
constexpr std::uint8_t kVersionFiller = 0x5A;  // bytes of a version block that carry no word

// Little-endian: the low byte goes at `at`, the high byte at `at + 1`.
void PutWord(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool HasText(std::span<const std::uint8_t> header, std::string_view text) {
  // Compares only text.size() bytes at the header's start; WriteHeader has already checked that
  // the header holds 10 bytes, more than either six-character command.
  return std::equal(text.begin(), text.end(), header.begin());
}

}  // namespace

BlockChannel::BlockChannel(std::uint16_t blockSize, std::uint16_t blockCount)
    : blockSize_(blockSize),
      blockCount_(blockCount),
      flash_(static_cast<std::size_t>(blockSize) * blockCount, 0xFF) {}

bool BlockChannel::RestoreFlash(std::span<const std::uint8_t> kept) {
  if (kept.size() > flash_.size()) {
    return false;
  }
  // Copies kept into the start of the flash and erases everything after it to 0xFF; an empty kept
  // erases the whole flash.
  std::fill(std::copy(kept.begin(), kept.end(), flash_.begin()), flash_.end(), 0xFF);
  return true;
}

bool BlockChannel::WriteHeader(std::span<const std::uint8_t> header) {
  // A rejected header, short or with an unknown command, leaves the previous selection, parameter
  // and window count in place.
  if (header.size() < 10 || header[8] != 0 || header[9] != 0) {
    return false;
  }
  if (HasText(header, kFirmwareCommand)) {
    selection_ = Selection::kFirmwareBlock;
  } else if (HasText(header, kVersionCommand)) {
    selection_ = Selection::kVersionBlock;
  } else {
    return false;
  }
  lastHeader_.assign(header.begin(), header.begin() + 10);
  // Bytes 6 and 7 hold the parameter little-endian: the block index for firmware, the selector for
  // a version block.
  parameter_ = static_cast<std::uint16_t>(header[6] | (header[7] << 8));
  window_ = 0;
  return true;
}

bool BlockChannel::ReadInfo(std::span<std::uint8_t> out) const {
  // The information answers the firmware-block header with parameter 0 only.
  if (selection_ != Selection::kFirmwareBlock || parameter_ != 0 || out.size() < 16) {
    return false;
  }
  // Info layout: the block size at bytes 6 and 7, the block count at 8 and 9, every other byte
  // zero.
  std::fill(out.begin(), out.end(), 0);
  PutWord(out, 6, blockSize_);
  PutWord(out, 8, blockCount_);
  return true;
}

bool BlockChannel::WindowRange(std::size_t* begin, std::size_t* end) const {
  if (parameter_ >= blockCount_) {
    return false;  // a header past the last block is accepted, its windows are not
  }
  // Example: with a block size of 300, window 2 starts at byte 256 of the block and ends at 300, a
  // short last window; window 3 would start at 384 and is refused.
  std::size_t inBlock = window_ * kBlockWindowLength;
  if (inBlock >= blockSize_) {
    return false;
  }
  std::size_t blockStart = static_cast<std::size_t>(parameter_) * blockSize_;
  *begin = blockStart + inBlock;
  *end = std::min(*begin + kBlockWindowLength, blockStart + blockSize_);
  return true;
}

bool BlockChannel::WriteWindow(std::span<const std::uint8_t> window) {
  std::size_t begin = 0;
  std::size_t end = 0;
  if (selection_ != Selection::kFirmwareBlock || !WindowRange(&begin, &end)) {
    return false;
  }
  // Bytes past the block's end are the sender's padding and are dropped.
  std::size_t n = std::min(end - begin, window.size());
  std::copy_n(window.begin(), n, flash_.begin() + static_cast<std::ptrdiff_t>(begin));
  // The part of the window's range the sender did not fill is zeroed, so no earlier bytes survive
  // there.
  std::fill(flash_.begin() + static_cast<std::ptrdiff_t>(begin + n),
            flash_.begin() + static_cast<std::ptrdiff_t>(end), 0);
  ++window_;
  return true;
}

bool BlockChannel::ReadWindow(std::span<std::uint8_t> out, const VersionWords& running) {
  // The buffer is zeroed first, so a refused read still leaves zeros in it.
  std::fill(out.begin(), out.end(), 0);
  if (selection_ == Selection::kVersionBlock) {
    if (window_ != 0 || out.size() < 6) {
      return false;  // a version block is one window
    }
    std::fill(out.begin(), out.end(), kVersionFiller);
    // Selector 0 carries words A (byte 0) and B (byte 4), selector 5 word C (byte 0).
    std::uint16_t first = parameter_ == 0 ? running.a : parameter_ == 5 ? running.c : 0;
    PutWord(out, 0, first);
    PutWord(out, 2, 0);
    PutWord(out, 4, parameter_ == 0 ? running.b : 0);
    ++window_;
    return true;
  }
  std::size_t begin = 0;
  std::size_t end = 0;
  if (selection_ != Selection::kFirmwareBlock || !WindowRange(&begin, &end)) {
    return false;
  }
  // A buffer shorter than the window gets only its first bytes, yet the window still counts as
  // moved.
  std::size_t n = std::min(end - begin, out.size());
  std::copy_n(flash_.begin() + static_cast<std::ptrdiff_t>(begin), n, out.begin());
  ++window_;
  return true;
}

void BlockChannel::ResetVolatile() {
  selection_ = Selection::kNone;
  parameter_ = 0;
  window_ = 0;
}

}  // namespace lf::sim
