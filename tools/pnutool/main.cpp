// pnutool: reads, writes and checks update files from the command line.
#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/standard_streams.h"
#include "tools/pnutool/commands.h"
#include "tools/pnutool/tool_failure.h"

namespace {

// Printed to standard output for --help, and to standard error when a command returns kExitUsage
// or when no command name matches.
constexpr std::string_view kUsage =
    "usage: pnutool decrypt FILE OUT              verify, decipher, write the plaintext\n"
    "       pnutool encrypt PLAIN OUT             pad, encipher, write an update file\n"
    "       pnutool inspect FILE [--json]         print the fields of any update file\n"
    "       pnutool pack MANIFEST OUT             build an update file from a JSON manifest\n"
    "       pnutool check FILE --model M --version V [--json]\n"
    "                                             check a file against a monitor (V: its 15\n"
    "                                             version digits)\n"
    "OUT may be - for standard output.\n"
    "Exit status:\n"
    "  0  done (for check: whatever the verdict it prints)\n"
    "  1  a failure, also a file that cannot be read: result code and reason on standard "
    "error\n"
    "  2  the command line is wrong (the message names the option or operand)\n";

struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string>);
};

// Matched exactly against the first argument. The chosen command receives only the arguments after
// its name.
constexpr Command kCommands[] = {
    {"decrypt", lf::pnutool::RunDecrypt}, {"encrypt", lf::pnutool::RunEncrypt},
    {"inspect", lf::pnutool::RunInspect}, {"pack", lf::pnutool::RunPack},
    {"check", lf::pnutool::RunCheck},
};

// --help or -h anywhere asks for the usage, also after a command.
bool AsksForHelp(std::span<const std::string> args) {
  // This is checked before the command lookup, so help is printed with status 0 even when the rest
  // of the command line would be refused.
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

}  // namespace

int main(int argc, char** argv) {
  // Called first, before anything is written to the standard streams.
  lf::OpenClosedStandardStreams();
  // A closed pipe (| head) ends a write with an error, never the program.
  std::signal(SIGPIPE, SIG_IGN);
  // The program name is skipped when argc is positive. With argc 0 the list is empty, so no
  // command matches and the usage goes to standard error with status 2.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (AsksForHelp(args)) {
    std::cout << kUsage;
    return lf::pnutool::kExitOk;
  }
  for (const Command& command : kCommands) {
    if (!args.empty() && args[0] == command.name) {
      const int status = command.run(std::span(args).subspan(1));
      // A usage error adds the usage after the command's own message. Every other status is
      // returned unchanged.
      if (status == lf::pnutool::kExitUsage) {
        std::cerr << kUsage;
      }
      return status;
    }
  }
  std::cerr << kUsage;
  return lf::pnutool::kExitUsage;
}
