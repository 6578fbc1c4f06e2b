#include "tools/pnutool/tool_failure.h"

#include <iostream>

#include "text/terminal_text.h"

namespace lf::pnutool {

int ReportFailure(ResultCode code, std::string_view detail) {
  char text[11];
  FormatResultCode(code, text);
  std::cerr << text << ' ' << DescribeResult(code);
  if (!detail.empty()) {
    // The detail may carry names from a file (a manifest's payload, a path): never controls.
    std::cerr << ": " << EscapeControls(detail);
  }
  std::cerr << '\n';
  return kExitFailed;
}

}  // namespace lf::pnutool
