// What a firmware package must hold for the transfer to carry it out as the file describes,
// checked before anything is written to a monitor. Sub-images 2 and 3 go to the loader by
// address: the payload is the image from address 0, sent as the fixed first 4 KiB and then
// as the region start..end in 512-byte chunks at 24-bit addresses, and the loader's two
// checksums cover the region and the whole payload. Sub-image 1 goes through the block
// channel by block index, so its addresses are not used; its size against the monitor's
// capacity is something only the monitor can tell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result_codes.h"
#include "updatefile/update_objects.h"

namespace lf {

// The loader's fixed first region, 0 to 4095, written before every loader sub-image.
inline constexpr std::uint32_t kLoaderFixedRegionEnd = 4095;
// The highest address the loader can be sent (3 address bytes).
inline constexpr std::uint32_t kLoaderLastAddress = 0xFFFFFF;

// True for a target version of exactly 15 decimal digits in three groups, each a 16-bit
// version word (at most 65535), followed by nothing but NUL padding.
bool IsTargetVersionText(std::string_view field);

// kResultOk, or kErrChecksum (a broken file) with `broken` (optional) saying which rule the
// sub-image breaks: for sub-images 2 and 3, a region that ends below its start, a chunk
// beyond the loader's 24-bit addresses, a payload shorter than the image up to the region's
// end, or payload bytes the loader is never sent (outside 0..4095 and start..end) that are
// not zero.
ResultCode CheckSubImageRules(const CSubImage& image, std::string* broken = nullptr);

// The same for a whole package: at least one block, every block with at least one
// sub-image, a target version as IsTargetVersionText wants, and every sub-image as above.
ResultCode CheckPackageRules(const CUpdatePackage& package, std::string* broken = nullptr);

}  // namespace lf
