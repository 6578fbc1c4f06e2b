// Version texts: three groups of five decimal digits (the monitor's three version words),
// 15 characters in all. In a target version a group "00000" means "unchanged"; its value
// comes from a reference version.
#pragma once

#include <string>
#include <string_view>

namespace lf {

inline constexpr std::size_t kVersionTextLength = 15;
inline constexpr std::size_t kVersionGroupLength = 5;

// target with each "00000" group replaced by reference's group at the same place. A group
// that either text does not hold completely is left as target has it.
std::string MergeVersion(std::string_view target, std::string_view reference);

// The display form "AAAAA-BBBBB-CCCCC"; empty for a text shorter than 15 characters,
// characters after the fifteenth are ignored.
std::string FormatVersion(std::string_view version);

// True when the five characters at position are the "unchanged" group "00000".
bool IsOpenVersionGroup(std::string_view version, std::size_t position);

}  // namespace lf
