/*
 * Reads and builds string-table blocks in the layout that the header describes. FindTableString
 * walks the length-prefixed entries of the matching block up to the ID's position, checking each
 * length against the words left. EncodeStringTable writes all 16 positions for each block number
 * that some text falls in, using a length of 0 for IDs with no text.
 */
#include "text/string_table.h"

#include <limits>

namespace lf {

std::u16string FindTableString(std::span<const StringTableBlock> blocks, std::uint16_t id) {
  const std::uint32_t number = StringBlockNumber(id);
  for (const StringTableBlock& block : blocks) {
    if (block.number != number || block.words == nullptr)
      continue;
    std::size_t at = 0;
    for (unsigned position = 0; position < kStringsPerBlock; ++position) {
      if (at >= block.wordCount)
        return {};
      const std::size_t length = block.words[at++];
      // Stops on a length that runs past the block; for example, a length of 5 with 3 words left
      // gives an empty result.
      if (length > block.wordCount - at)
        return {};
      if (position == id % kStringsPerBlock) {
        std::u16string text;
        text.reserve(length);
        for (std::size_t i = 0; i < length; ++i)
          text.push_back(static_cast<char16_t>(block.words[at + i]));
        return text;
      }
      at += length;
    }
  }
  return {};
}

bool EncodeStringTable(const std::map<std::uint16_t, std::u16string>& texts,
                       std::map<std::uint32_t, std::vector<std::uint16_t>>* blocks) {
  blocks->clear();
  for (const auto& [id, text] : texts) {
    // All lengths are checked before anything is built, so on failure blocks is left cleared.
    if (text.size() > std::numeric_limits<std::uint16_t>::max())
      return false;
  }
  std::map<std::uint32_t, std::vector<std::uint16_t>> result;
  for (const auto& entry : texts) {
    const std::uint32_t number = StringBlockNumber(entry.first);
    // Each block is built whole the first time one of its IDs is met, and later IDs of the same
    // block are skipped here.
    if (result.count(number) != 0)
      continue;
    std::vector<std::uint16_t>& words = result[number];
    // For example, block number 2 covers IDs 16 to 31.
    const std::uint32_t firstId = (number - 1) * kStringsPerBlock;
    for (std::uint32_t id = firstId; id < firstId + kStringsPerBlock; ++id) {
      const auto found = texts.find(static_cast<std::uint16_t>(id));
      if (found == texts.end()) {
        words.push_back(0);
        continue;
      }
      words.push_back(static_cast<std::uint16_t>(found->second.size()));
      words.insert(words.end(), found->second.begin(), found->second.end());
    }
  }
  *blocks = std::move(result);
  return true;
}

}  // namespace lf
