/*
 * Registers the four fleet options on the command-line parser and checks them against the rest of
 * the command line. AddFleetOptions binds each option to a field of the caller's FleetOptions, so
 * parsing fills it in place. FleetConflict is asked afterwards with the chosen action and whether
 * a file was given, and returns the first refusal text, or an empty string when all fit.
 */
#include "tools/lumaflash-update/fleet_options.h"

#include <CLI/CLI.hpp>

#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextHelpCheck = 1520;
constexpr std::uint16_t kTextHelpSerial = 1521;
constexpr std::uint16_t kTextHelpAll = 1522;
constexpr std::uint16_t kTextHelpFrom = 1523;
constexpr std::uint16_t kTextFileRequired = 1181;
constexpr std::uint16_t kTextNotTogether = 1183;

std::string NotTogether(const char* first, const char* second) {
  return FormatText(LoadText(kTextNotTogether), {first, second});
}

}  // namespace

void AddFleetOptions(CLI::App& app, FleetOptions* fleet) {
  app.add_flag("--check", fleet->check, LoadText(kTextHelpCheck));
  app.add_option("--serial", fleet->serial, LoadText(kTextHelpSerial))->type_name("S");
  app.add_flag("--all", fleet->all, LoadText(kTextHelpAll));
  app.add_option("--from", fleet->fromDir, LoadText(kTextHelpFrom))->type_name("DIR");
}

std::string FleetConflict(const FleetOptions& fleet, const char* action, bool haveFile) {
  // An empty action string means the update itself. Any other action refuses --check, --all and
  // --from, tried in that order, so --check --all with --list names --check.
  const bool update = *action == '\0';
  const std::pair<bool, const char*> options[] = {
      {fleet.check, "--check"}, {fleet.all, "--all"}, {!fleet.fromDir.empty(), "--from"}};
  for (const auto& [given, name] : options) {
    if (given && !update) {
      return NotTogether(name, action);
    }
  }
  // --serial is refused only with --list; other actions keep it.
  if (!update && !fleet.serial.empty() && std::string(action) == "--list") {
    return NotTogether("--serial", action);
  }
  if (fleet.all && !fleet.serial.empty()) {
    return NotTogether("--all", "--serial");
  }
  if (!fleet.fromDir.empty() && haveFile) {
    return NotTogether("--from", "FILE.pnu");
  }
  // An update needs a FILE or --from: a bare update with neither gets the file-required text,
  // while --from DIR alone passes.
  if (update && !haveFile && fleet.fromDir.empty()) {
    return LoadText(kTextFileRequired);
  }
  return {};
}

}  // namespace lf::update_tool
