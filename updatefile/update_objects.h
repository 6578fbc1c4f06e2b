// The objects built from update files: sub-images, firmware blocks, packages, single-image
// files and monitor state records. They hold the fields of the file layouts; the parsers
// and serialisers of layouts.h convert between them and the plaintext bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lf {

// Payload bytes are never changed in place: a new payload replaces the pointer, so a
// reader holding the old bytes keeps them intact.
using PayloadBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::uint16_t kKindImageFile = 1;
inline constexpr std::uint16_t kKindSingleBlockPackage = 16;
inline constexpr std::uint16_t kKindMultiBlockPackage = 32;
inline constexpr std::uint16_t kKindStateRecord = 256;
inline constexpr std::uint16_t kBlockKind = 16;

inline constexpr std::size_t kModelFieldWidth = 16;
inline constexpr std::size_t kVersionFieldWidth = 16;
inline constexpr std::size_t kKeyFieldWidth = 16;
inline constexpr std::size_t kSerialFieldWidth = 9;
inline constexpr std::size_t kImageTextWidth = 5;

struct CSubImage {
  std::uint16_t id = 0;        // 1 to 3
  std::uint16_t duration = 0;  // estimated seconds to write it
  std::uint32_t start = 0;     // inclusive address range in the monitor's memory
  std::uint32_t end = 0;
  PayloadBytes payload;

  std::uint32_t PayloadSize() const {
    return payload ? static_cast<std::uint32_t>(payload->size()) : 0;
  }
};

struct CFirmwareBlock {
  std::string key;                            // as held in the block's own header
  std::map<std::uint16_t, CSubImage> images;  // by id, ascending
};

struct CUpdatePackage {
  std::string model;
  std::string targetVersion;
  // By key, in byte-wise order of the 16-character keys.
  std::map<std::string, CFirmwareBlock> blocks;

  // Derived from the number of blocks, never stored.
  std::uint16_t Kind() const {
    return blocks.size() < 2 ? kKindSingleBlockPackage : kKindMultiBlockPackage;
  }
};

struct CImageFile {
  std::string model;  // the whole 16-byte field
  std::string text;   // the five-character text, carried as it is
  CSubImage image;
};

struct CMonitorStateRecord {
  std::uint8_t monitorKind = 0;
  std::string model;   // up to 16 characters
  std::string serial;  // up to 9 bytes with its NUL
  std::uint16_t stage = 100;
  std::string targetVersion;
  std::string previousVersion;
  std::uint8_t settingB8 = 0;
  std::uint8_t setting54 = 0;
  std::uint8_t setting45 = 0;
  std::uint8_t setting53 = 0;
  std::uint16_t setting22 = 0;
  std::optional<CFirmwareBlock> block;
};

}  // namespace lf
