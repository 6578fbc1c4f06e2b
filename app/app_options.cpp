/*
 * Parses the command line with CLI11 into AppOptions, which is reset to its defaults first. Help
 * and version texts, and usage errors, become an exit status through CLI11's own exit handling.
 * Otherwise parsing returns nothing and leaves the options filled.
 */
#include "app/app_options.h"

#include <CLI/CLI.hpp>

#include "session/help_formatter.h"

namespace lf {

std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions* options,
                                   std::ostream& out, std::ostream& err) {
  *options = AppOptions{};
  CLI::App app("Rewrites the firmware of a monitor connected over USB.", "lumaflash");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", kVersionText);
  // A flag whose value only comes after '=': a word after a bare --emulated is the update
  // file, never the state file.
  CLI::Option* emulated =
      app.add_flag("--emulated{}", options->stateFiles,
                   "Run against the built-in emulated monitor, never a real one; with "
                   "=STATE_FILE it keeps its firmware, versions and settings there across runs; "
                   "given again, one more emulated monitor on the same bus")
          ->type_name("[=STATE_FILE]");
  app.add_option("--log", options->logFile,
                 "Write every exchange with the monitor to FILE as JSON lines (appended), for a "
                 "bug report or a replay with lumaflash-update --replay")
      ->type_name("FILE");
  // The exclusion from --emulated makes giving both options a usage error, so the call returns 2.
  app.add_option("--twin", options->twin,
                 "Run against the twin of the monitor recorded in RECORDING.json "
                 "(lumaflash-hid record), never a real one")
      ->type_name("RECORDING.json")
      ->excludes(emulated);
  app.add_option("file", options->file, "Update file to check once the window is ready")
      ->type_name("FILE.pnu");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints help or version to out and returns 0, or prints the error to err and returns
    // a nonzero code; every nonzero code is narrowed to 2.
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }
  // Each --emulated, bare or with =FILE, adds one entry to stateFiles and one to count(), so two
  // of them give a count of 2 and two monitors.
  options->emulated = emulated->count() > 0;
  return std::nullopt;
}

}  // namespace lf
