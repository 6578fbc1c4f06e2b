#include "tools/pnutool/tool_failure.h"

#include <iostream>

namespace lf::pnutool {

int ReportFailure(ResultCode code, std::string_view detail) {
  char text[11];
  FormatResultCode(code, text);
  std::cerr << text << ' ' << DescribeResult(code);
  if (!detail.empty()) {
    std::cerr << ": " << detail;
  }
  std::cerr << '\n';
  return kExitFailed;
}

}  // namespace lf::pnutool
