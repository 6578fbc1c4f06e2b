// The program's version and the time, as the exchange log and the update history name them.
#pragma once

#include <string>

namespace lf {

const char* ProgramVersion();

// The time now, UTC, as "2026-12-14T03:19:58Z".
std::string UtcTimeNow();

}  // namespace lf
