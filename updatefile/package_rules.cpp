/*
 * Checks a parsed package against the transfer's rules before anything is sent. CheckPackageRules
 * walks every block and every sub-image and stops at the first broken rule, while
 * CheckSubImageRules checks one image's region and payload. Every failure goes through Broken, so
 * it comes back as kErrChecksum with an optional reason.
 */
#include "updatefile/package_rules.h"

#include <algorithm>

#include "updatefile/text_field.h"

namespace lf {

namespace {

constexpr std::size_t kGroupLength = 5;
constexpr std::size_t kVersionLength = 3 * kGroupLength;
constexpr std::uint32_t kMaxVersionWord = 0xFFFF;
constexpr std::uint64_t kChunkBytes = 512;

ResultCode Broken(std::string* broken, std::string why) {
  if (broken != nullptr) {
    *broken = std::move(why);
  }
  return kErrChecksum;
}

// Both ends are clamped to the buffer, so a range past its end or an empty range counts as all
// zero, for example a start below 4096.
bool AllZero(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t to) {
  from = std::min<std::uint64_t>(from, bytes.size());
  to = std::min<std::uint64_t>(to, bytes.size());
  return from >= to || std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(to),
                                   [](std::uint8_t b) { return b == 0; });
}

std::string SubImageName(const CSubImage& image) {
  return "sub-image " + std::to_string(image.id);
}

}  // namespace

bool IsTargetVersionText(std::string_view field) {
  // The text must be exactly 15 characters before the first NUL, with only NULs after them;
  // "000010000200003" passes with words 1, 2 and 3.
  const std::string_view text = CutAtNul(field);
  if (text.size() != kVersionLength ||
      field.find_first_not_of('\0', kVersionLength) != std::string_view::npos) {
    return false;
  }
  for (std::size_t at = 0; at < kVersionLength; at += kGroupLength) {
    std::uint32_t word = 0;
    for (char c : text.substr(at, kGroupLength)) {
      if (c < '0' || c > '9') {
        return false;
      }
      word = word * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Five digits can reach 99999, so "65536" in any group fails.
    if (word > kMaxVersionWord) {
      return false;
    }
  }
  return true;
}

ResultCode CheckSubImageRules(const CSubImage& image, std::string* broken) {
  if (image.PayloadSize() == 0) {
    return Broken(broken, SubImageName(image) + " has no payload");
  }
  if (image.id == 1) {
    return kResultOk;
  }
  const std::uint64_t start = image.start;
  const std::uint64_t end = image.end;
  if (end < start) {
    return Broken(broken, SubImageName(image) + ": its region ends below its start");
  }
  // The region is rounded up to whole 512-byte chunks. Start 0x1000 and end 0x12FF make 768 bytes,
  // so (767 + 512) / 512 = 2 chunks, and the last chunk ends at 0x13FF.
  const std::uint64_t chunks = (end - start + kChunkBytes) / kChunkBytes;
  if (start + chunks * kChunkBytes - 1 > kLoaderLastAddress) {
    return Broken(broken, SubImageName(image) + ": its region reaches beyond the loader's " +
                              "24-bit addresses");
  }
  const std::vector<std::uint8_t>& payload = *image.payload;
  // The payload is the image from address 0, so it needs at least end + 1 bytes.
  if (payload.size() < end + 1) {
    return Broken(broken, SubImageName(image) + ": its payload is shorter than its region");
  }
  if (!AllZero(payload, kLoaderFixedRegionEnd + 1, start) ||
      !AllZero(payload, end + 1, payload.size())) {
    return Broken(broken, SubImageName(image) +
                              ": its payload holds bytes outside its regions, which the loader "
                              "is never sent");
  }
  return kResultOk;
}

ResultCode CheckPackageRules(const CUpdatePackage& package, std::string* broken) {
  if (package.blocks.empty()) {
    return Broken(broken, "the package has no firmware block");
  }
  if (!IsTargetVersionText(package.targetVersion)) {
    return Broken(broken, "the target version is not 15 decimal digits of three version words");
  }
  for (const auto& [key, block] : package.blocks) {
    const std::string name = "block " + std::string(CutAtNul(key));
    if (block.images.empty()) {
      return Broken(broken, name + " has no sub-image");
    }
    for (const auto& [id, image] : block.images) {
      std::string why;
      if (Failed(CheckSubImageRules(image, &why))) {
        // The inner reason keeps its detail and gets the block's name in front.
        return Broken(broken, name + ", " + why);
      }
    }
  }
  return kResultOk;
}

}  // namespace lf
