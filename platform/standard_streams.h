// Standard input, output and error opened on /dev/null when the program was started with
// one of them closed: otherwise the first file the program opens takes the number, and
// text meant for standard output lands in it (the update lock, for instance).
#pragma once

namespace lf {

// Call first thing in main, before any file is opened.
void OpenClosedStandardStreams();

}  // namespace lf
