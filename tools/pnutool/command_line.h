// The arguments of one pnutool command: positional operands, switches and options with a
// value. Anything else is a usage error.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace lf::pnutool {

struct ParsedArgs {
  std::vector<std::string> operands;
  std::set<std::string> switches;
  std::map<std::string, std::string> options;

  bool Has(const std::string& name) const { return switches.contains(name); }
  std::optional<std::string> Option(const std::string& name) const;
};

// nullopt on an unknown "--name", an option without its value, a repeated option or a
// number of operands other than `operandCount`.
std::optional<ParsedArgs> ParseArgs(std::span<const std::string> args, std::size_t operandCount,
                                    const std::set<std::string>& knownSwitches,
                                    const std::set<std::string>& knownOptions = {});

}  // namespace lf::pnutool
