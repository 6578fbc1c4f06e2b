/*
 * Builds the key prefixes tried for a monitor's version text and returns the first one that begins
 * any block key of a package.
 */
#include "updatefile/block_search.h"

namespace lf {

namespace {

constexpr std::size_t kVersionLength = 15;
constexpr std::size_t kGroupLength = 5;

// Bit 0 opens the first group, bit 1 the second, bit 2 the third; in the order tried.
constexpr unsigned kOpenGroups[] = {0b000, 0b100, 0b010, 0b110, 0b001, 0b101, 0b011, 0b111};

}  // namespace

std::vector<std::string> BlockKeyCandidates(std::string_view version) {
  std::vector<std::string> candidates;
  if (version.size() < kVersionLength) {
    return candidates;
  }
  for (unsigned open : kOpenGroups) {
    std::string candidate(version.substr(0, kVersionLength));
    for (std::size_t group = 0; group < 3; ++group) {
      if ((open >> group) & 1u) {
        // With `open` 0b100, characters 10 to 14 become "00000" and the first ten are kept.
        candidate.replace(group * kGroupLength, kGroupLength, kGroupLength, '0');
      }
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::optional<std::string> FindFittingBlockKey(std::string_view version,
                                               const CUpdatePackage& package) {
  // Candidates form the outer loop, so a closer candidate matching any block wins over a looser
  // one; the candidate is returned, not the key.
  for (const std::string& candidate : BlockKeyCandidates(version)) {
    for (const auto& [key, block] : package.blocks) {
      if (key.starts_with(candidate)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

}  // namespace lf
