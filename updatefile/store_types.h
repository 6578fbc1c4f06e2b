// The values through which the rest of the tool reaches objects in the update file store.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lf {

// A FileHandle names one object of the store. It is a number drawn from a 64-bit counter
// that never repeats within the process, not an address: a handle that the store never
// gave out, or one from before ReleaseUpdateFiles, is simply not found and gives
// kErrNotFound, so it can never reach freed memory. FileHandle{} (0) is no object.
enum class FileHandle : std::uint64_t {};

// The items of every stored object, by number.
enum FileItem : int {
  kItemKind = 0,
  kItemModel = 1,
  kItemTargetVersion = 2,  // the five-character text for single-image files
  kItemBlockKey = 3,       // the previous version for state records
  kItemSerial = 4,
  kItemMonitorKind = 5,
  kItemStage = 6,
  kItemSettingB8 = 7,
  kItemSetting54 = 8,
  kItemSetting45 = 9,
  kItemSetting53 = 10,
  kItemSetting22 = 11,
  kItemSubImageId = 12,
  kItemSubImage1 = 13,  // 14 and 15 follow for sub-images 2 and 3
  kItemSubImage2 = 14,
  kItemSubImage3 = 15,
};
inline constexpr int kItemText = kItemTargetVersion;
inline constexpr int kItemPreviousVersion = kItemBlockKey;

// Items 13 to 15: one firmware sub-image, five 32-bit fields, 20 bytes.
//
// In a 64-bit process the payload's address does not fit the 32-bit location field, so
// `location` is a payload reference issued by the store: a number that the store maps to
// the payload bytes it owns, resolved with SubImagePayload (or the store's ResolvePayload).
// The store keeps only a weak link to those bytes, so a reference outlives nothing: once
// the sub-image's payload is replaced or the store released, the reference no longer
// resolves (null / kErrNotFound) instead of pointing into freed memory. Each payload has
// one reference, so reading the item again gives the same location. Location 0 is no
// payload.
struct SubImageInfo {
  std::uint32_t duration = 0;  // estimated seconds to write, widened from 16 bits
  std::uint32_t start = 0;     // inclusive address range in the monitor's memory
  std::uint32_t end = 0;
  std::uint32_t location = 0;  // payload reference, see above
  std::uint32_t size = 0;      // payload size in bytes
};
static_assert(sizeof(SubImageInfo) == 20, "items 13 to 15 are 20 bytes");

inline constexpr std::size_t kSubImageInfoSize = sizeof(SubImageInfo);

}  // namespace lf
