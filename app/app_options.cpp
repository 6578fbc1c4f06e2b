#include "app/app_options.h"

#include <CLI/CLI.hpp>

namespace lf {

std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions* options) {
  CLI::App app("Rewrites the firmware of a monitor connected over USB.", "lumaflash");
  app.set_version_flag("--version", kVersionText);
  app.add_option("--emulated", options->stateFile,
                 "Run against the built-in emulated monitor, never a real one; with "
                 "STATE_FILE it keeps its firmware, versions and settings there across runs")
      ->expected(0, 1)
      ->type_name("STATE_FILE");
  app.add_option("file", options->file, "Update file to check once the window is ready")
      ->type_name("FILE.pnu");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  options->emulated = app.count("--emulated") > 0;
  return std::nullopt;
}

}  // namespace lf
