// How pnutool reports a failed command: the result code as 0x8000NNNN and a short English
// reason on stderr, and exit status 1.
#pragma once

#include <string_view>

#include "base/result_codes.h"

namespace lf::pnutool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints the code, its reason and, when given, what it concerns; returns kExitFailed.
int ReportFailure(ResultCode code, std::string_view detail = {});

}  // namespace lf::pnutool
