#include "tools/pnutool/command_line.h"

namespace lf::pnutool {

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
  ParsedArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      parsed.operands.push_back(arg);
    } else if (knownSwitches.contains(arg)) {
      parsed.switches.insert(arg);
    } else if (knownOptions.contains(arg) && i + 1 < args.size() && !parsed.options.contains(arg)) {
      parsed.options[arg] = args[++i];
    } else {
      return std::nullopt;
    }
  }
  if (parsed.operands.size() != operandCount) {
    return std::nullopt;
  }
  return parsed;
}

}  // namespace lf::pnutool
