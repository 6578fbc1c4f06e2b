/*
 * Runs a program as a child process with standard output and error sent to files in a fresh
 * TempFolder. It waits for the child, then reads both files back into a ToolRun. The argv entries
 * point into `program` and `args`, so the exec sees their characters directly.
 */
#include "tests/updatefile/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/updatefile/update_fixtures.h"

namespace lf::testing {

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
  TempFolder folder;
  const std::string outPath = folder / "out";
  const std::string errPath = folder / "err";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  ToolRun run;
  const pid_t child = ::fork();
  // If execv returns, the child exits with 127. The argv array is built before the fork, so the
  // child only opens, duplicates descriptors and execs.
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  // exitCode keeps its default of -1 when the fork fails, the wait fails, or the child dies by a
  // signal.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

}  // namespace lf::testing
