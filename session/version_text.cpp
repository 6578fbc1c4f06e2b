/*
 * Checks, merges and formats 15-character version texts made of three five-character groups at
 * offsets 0, 5 and 10. Every group access first checks that the text is long enough, so short or
 * empty texts pass through unchanged instead of being read past their end.
 */
#include "session/version_text.h"

namespace lf {

namespace {

constexpr std::string_view kOpenGroup = "00000";
constexpr std::size_t kGroupPositions[] = {0, 5, 10};

bool HoldsGroup(std::string_view text, std::size_t position) {
  return text.size() >= position + kVersionGroupLength;
}

}  // namespace

bool IsOpenVersionGroup(std::string_view version, std::size_t position) {
  return HoldsGroup(version, position) &&
         version.substr(position, kVersionGroupLength) == kOpenGroup;
}

std::string MergeVersion(std::string_view target, std::string_view reference) {
  std::string merged(target);
  for (std::size_t position : kGroupPositions) {
    // Example: target "123450000000007" with reference "123459876500001" merges to
    // "123459876500007"; only the middle group was open.
    if (IsOpenVersionGroup(target, position) && HoldsGroup(reference, position)) {
      merged.replace(position, kVersionGroupLength,
                     reference.substr(position, kVersionGroupLength));
    }
  }
  return merged;
}

std::string FormatVersion(std::string_view version) {
  if (version.size() < kVersionTextLength) {
    return {};
  }
  std::string shown;
  shown.reserve(kVersionTextLength + 2);
  shown.append(version.substr(0, 5)).append("-");
  shown.append(version.substr(5, 5)).append("-");
  shown.append(version.substr(10, 5));
  return shown;
}

}  // namespace lf
