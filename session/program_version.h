// The program's version, as the exchange log and the update history name it.
#pragma once

namespace lf {

const char* ProgramVersion();

}  // namespace lf
