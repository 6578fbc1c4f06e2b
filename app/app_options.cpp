#include "app/app_options.h"

#include <CLI/CLI.hpp>

namespace lf {

namespace {

// Shows the emulated flag as --emulated[=STATE_FILE], as it is written, rather than by its
// internal name and with its value apart.
class Formatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    const std::size_t braces = name.find("{}");
    return braces == std::string::npos ? name : name.erase(braces, 2);
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = CLI::Formatter::make_option_opts(option);
    return opts.starts_with(" [=") ? opts.erase(0, 1) : opts;
  }
};

}  // namespace

std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions* options,
                                   std::ostream& out, std::ostream& err) {
  *options = AppOptions{};
  CLI::App app("Rewrites the firmware of a monitor connected over USB.", "lumaflash");
  app.formatter(std::make_shared<Formatter>());
  app.set_version_flag("--version", kVersionText);
  // A flag whose value only comes after '=': a word after a bare --emulated is the update
  // file, never the state file.
  CLI::Option* emulated =
      app.add_flag("--emulated{}", options->stateFile,
                   "Run against the built-in emulated monitor, never a real one; with "
                   "=STATE_FILE it keeps its firmware, versions and settings there across runs")
          ->type_name("[=STATE_FILE]");
  app.add_option("file", options->file, "Update file to check once the window is ready")
      ->type_name("FILE.pnu");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }
  options->emulated = emulated->count() > 0;
  return std::nullopt;
}

}  // namespace lf
