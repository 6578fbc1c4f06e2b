/*
 * Returns the build-time program version and the current UTC time as ISO 8601 text, to the second.
 */
#include "session/program_version.h"

#include <ctime>

namespace lf {

const char* ProgramVersion() {
  return LF_PROGRAM_VERSION;
}

std::string UtcTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace lf
