// Finding the firmware block of a package that fits a monitor's version text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updatefile/update_objects.h"

namespace lf {

// The version text with some of its three 5-digit groups replaced by "00000", in the
// order they are tried: the exact text first, then the third group open, the second, the
// second and third, the first, the first and third, the first and second, all three.
// Empty when the version text is shorter than 15 characters; only its first 15 count.
std::vector<std::string> BlockKeyCandidates(std::string_view version);

// The first candidate that begins some block key of the package; nullopt when none does.
std::optional<std::string> FindFittingBlockKey(std::string_view version,
                                               const CUpdatePackage& package);

}  // namespace lf
