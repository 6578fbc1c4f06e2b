// Runs a command-line tool of the build as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace lf::testing {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace lf::testing
