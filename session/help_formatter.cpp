/*
 * Adjusts two parts of CLI11's help text: an option name loses its first "{}", and option text
 * starting with " [=" loses its leading space so the value stays attached to the flag.
 */
#include "session/help_formatter.h"

namespace lf {

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
  std::string name = CLI::Formatter::make_option_name(option, positional);
  const std::size_t braces = name.find("{}");
  return braces == std::string::npos ? name : name.erase(braces, 2);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  std::string opts = CLI::Formatter::make_option_opts(option);
  return opts.starts_with(" [=") ? opts.erase(0, 1) : opts;
}

}  // namespace lf
