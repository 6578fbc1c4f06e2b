/*
 * Builds a fresh CLI11 app for each call, with a catch-all operand list, a flag for each known
 * switch and a single-value option for each known option. It parses the arguments and checks the
 * operand count, then copies only the switches and options that were given into ParsedArgs. Every
 * error prints "pnutool: " and the reason on stderr and yields nullopt.
 */
#include "tools/pnutool/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace lf::pnutool {

// Absent gives nullopt, while an option given with an empty value gives an empty string.
std::optional<std::string> ParsedArgs::Option(const std::string& name) const {
  const auto it = options.find(name);
  if (it == options.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::optional<ParsedArgs> ParseArgs(std::span<const std::string> args, std::size_t operandCount,
                                    const std::set<std::string>& knownSwitches,
                                    const std::set<std::string>& knownOptions) {
  CLI::App app{"", "pnutool"};
  app.set_help_flag();  // --help is taken before the command: it shows every command
  std::vector<std::string> operands;
  app.add_option("operands", operands);
  std::map<std::string, bool> switches;
  for (const std::string& name : knownSwitches) {
    // switches[name] creates the entry as false, and the flag writes through that stable map
    // reference.
    app.add_flag(name, switches[name]);
  }
  std::map<std::string, std::string> values;
  for (const std::string& name : knownOptions) {
    // Throw makes a repeated option a parse error instead of keeping one of its values.
    app.add_option(name, values[name])->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
    // Checked inside the try, so a wrong operand count is reported the same way as a parse error.
    if (operands.size() != operandCount) {
      throw CLI::ValidationError("operands", "expected " + std::to_string(operandCount) +
                                                 " operand(s), got " +
                                                 std::to_string(operands.size()));
    }
  } catch (const CLI::ParseError& error) {
    std::cerr << "pnutool: " << error.what() << "\n";
    return std::nullopt;
  }
  ParsedArgs parsed;
  parsed.operands = std::move(operands);
  for (const auto& [name, given] : switches) {
    if (given) {
      parsed.switches.insert(name);
    }
  }
  for (const std::string& name : knownOptions) {
    // The count tells an option given with an empty value apart from one never given, since both
    // leave values[name] empty.
    if (app.get_option(name)->count() > 0) {
      parsed.options[name] = values[name];
    }
  }
  return parsed;
}

}  // namespace lf::pnutool
