// CLumaflashUserApp: the program. It reads the command line, makes sure one copy runs per
// user (a second one brings the first to the front and ends), and runs the main window
// modally; when the window ends, the program ends.
#pragma once

namespace lf {

class CLumaflashUserApp {
 public:
  // The program's exit status: 0 in every case the window itself ends (or another copy
  // was brought to the front), 1 when the program could not start, 2 for a usage error.
  int Run(int argc, char** argv);
};

}  // namespace lf
