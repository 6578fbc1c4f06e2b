// The --help layout the program and lumaflash-update share: a flag whose value comes only
// after '=' is shown as it is written, --emulated[=STATE_FILE], rather than by its internal
// name and with its value apart (which reads as if a word after a space were its value).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace lf {

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
};

}  // namespace lf
