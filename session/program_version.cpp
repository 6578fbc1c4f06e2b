#include "session/program_version.h"

namespace lf {

const char* ProgramVersion() {
  return LF_PROGRAM_VERSION;
}

}  // namespace lf
