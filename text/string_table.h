// The string-table layout the catalogue is compiled into. Texts are grouped in blocks of
// 16 IDs: block number = ID / 16 + 1, position in the block = ID % 16. A block is a run of
// 16-bit words holding, for each of its 16 positions in turn, a length followed by that
// many UTF-16 code units; a length of 0 means the ID has no text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace lf {

inline constexpr unsigned kStringsPerBlock = 16;

struct StringTableBlock {
  std::uint16_t number = 0;  // ID / 16 + 1
  const std::uint16_t* words = nullptr;
  std::size_t wordCount = 0;
};

inline constexpr std::uint32_t StringBlockNumber(std::uint16_t id) {
  return static_cast<std::uint32_t>(id) / kStringsPerBlock + 1;
}

// The text of id among the blocks; empty when no block holds it, its length is 0, or the
// block is shorter than its lengths claim.
std::u16string FindTableString(std::span<const StringTableBlock> blocks, std::uint16_t id);

// Builds the blocks for a set of texts, keyed by block number. Every block that holds at
// least one text is present with all 16 positions. False when a text is longer than a
// 16-bit length can state.
bool EncodeStringTable(const std::map<std::uint16_t, std::u16string>& texts,
                       std::map<std::uint32_t, std::vector<std::uint16_t>>* blocks);

}  // namespace lf
