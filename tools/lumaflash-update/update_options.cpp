/*
 * Turns the command line into UpdateOptions with CLI11, taking help and messages from the text
 * catalogue. Parsing fills locals and flags first. The action is then chosen from the --list,
 * --discard-interrupted and --history flags, and Conflict checks the combination in a fixed order,
 * so the first clash found is the one reported. Any refusal goes through UsageError to standard
 * error with the usage exit status.
 */
#include "tools/lumaflash-update/update_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "session/help_formatter.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/exit_status.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextDescription = 1160;
constexpr std::uint16_t kTextExitStatuses = 1161;
constexpr std::uint16_t kTextHelpFile = 1162;
constexpr std::uint16_t kTextHelpEmulated = 1163;
constexpr std::uint16_t kTextHelpList = 1164;
constexpr std::uint16_t kTextHelpDiscard = 1165;
constexpr std::uint16_t kTextHelpYes = 1166;
constexpr std::uint16_t kTextHelpJson = 1167;
constexpr std::uint16_t kTextHelpLog = 1400;
constexpr std::uint16_t kTextHelpReplay = 1401;
constexpr std::uint16_t kTextHelpHistory = 1402;
constexpr std::uint16_t kTextHelpTwin = 1355;
constexpr std::uint16_t kTextHelpRehearse = 1356;
constexpr std::uint16_t kTextSeeHelp = 1180;
constexpr std::uint16_t kTextTakesNoFile = 1182;
constexpr std::uint16_t kTextNotTogether = 1183;
constexpr std::uint16_t kTextNotExpected = 1184;

// The options that name an action other than the update, and what they refuse; empty when
// they go together.
std::string Conflict(const UpdateOptions& options, bool haveFile) {
  // The checks run in order and the first clash wins: --replay against every other mode, then
  // --twin, then modes that only go with an update, then the fleet options, then what the
  // non-update actions refuse.
  if (!options.replayLog.empty() && !options.logFile.empty()) {
    return FormatText(LoadText(kTextNotTogether), {"--log", "--replay"});
  }
  if (!options.replayLog.empty() && (options.emulated || options.json)) {
    return FormatText(LoadText(kTextNotTogether),
                      {options.emulated ? "--emulated" : "--json", "--replay"});
  }
  if (!options.replayLog.empty() && (options.rehearse || !options.twin.empty())) {
    return FormatText(LoadText(kTextNotTogether),
                      {options.rehearse ? "--rehearse" : "--twin", "--replay"});
  }
  if (!options.twin.empty() && (options.emulated || options.rehearse)) {
    return FormatText(LoadText(kTextNotTogether),
                      {"--twin", options.emulated ? "--emulated" : "--rehearse"});
  }
  // The flag that names the action, for messages; empty for an update.
  const char* action = options.action == UpdateAction::kUpdate    ? ""
                       : options.action == UpdateAction::kList    ? "--list"
                       : options.action == UpdateAction::kHistory ? "--history"
                                                                  : "--discard-interrupted";
  if (!options.replayLog.empty() && options.action != UpdateAction::kUpdate) {
    return FormatText(LoadText(kTextNotTogether), {"--replay", action});
  }
  if ((options.rehearse || !options.twin.empty()) && options.action != UpdateAction::kUpdate) {
    return FormatText(LoadText(kTextNotTogether),
                      {options.rehearse ? "--rehearse" : "--twin", action});
  }
  if (const std::string fleet = FleetConflict(options.fleet, action, haveFile); !fleet.empty()) {
    return fleet;
  }
  if (options.action == UpdateAction::kUpdate) {
    return {};
  }
  // A non-update action takes no update file: "--list x.pnu" is refused, naming --list.
  if (haveFile) {
    return FormatText(LoadText(kTextTakesNoFile), {action});
  }
  // --yes only answers the question of --discard-interrupted; with --list or --history it is
  // refused.
  if (options.action != UpdateAction::kDiscardInterrupted && options.yes) {
    return FormatText(LoadText(kTextNotTogether), {"--yes", action});
  }
  if (options.action == UpdateAction::kDiscardInterrupted && options.json) {
    return FormatText(LoadText(kTextNotTogether), {"--json", action});
  }
  return {};
}

// What the parser refused, in the user's language where we know the kind; CLI11's own
// words (which name the option) otherwise.
std::string ParseFailure(const CLI::ParseError& error, const CLI::App& app) {
  // Extra arguments are joined with single spaces so the message names all of them, for example a
  // second file after FILE.pnu.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::string extras;
    for (const std::string& extra : app.remaining()) {
      extras += (extras.empty() ? "" : " ") + extra;
    }
    return FormatText(LoadText(kTextNotExpected), {extras});
  }
  // An exclusion error is reported as --list with --discard-interrupted, the pair set to exclude
  // each other in ParseUpdateOptions.
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    return FormatText(LoadText(kTextNotTogether), {"--list", "--discard-interrupted"});
  }
  return error.what();
}

int UsageError(const std::string& what) {
  std::cerr << "lumaflash-update: " << what << "\n" << LoadText(kTextSeeHelp) << "\n";
  return kExitUsage;
}

}  // namespace

std::optional<int> ParseUpdateOptions(int argc, const char* const* argv, UpdateOptions* options) {
  *options = UpdateOptions{};
  CLI::App app{LoadText(kTextDescription), "lumaflash-update"};
  app.footer(LoadText(kTextExitStatuses));
  app.formatter(std::make_shared<HelpFormatter>());
  std::string file;
  std::vector<std::string> stateFiles;
  app.add_option("FILE.pnu", file, LoadText(kTextHelpFile));
  // The {} in the name gives the flag an empty default value: --emulated alone adds an empty
  // string to stateFiles, --emulated=FILE adds FILE, and each use adds one entry.
  CLI::Option* emulated = app.add_flag("--emulated{}", stateFiles, LoadText(kTextHelpEmulated))
                              ->type_name("[=STATE_FILE]");
  bool listWanted = false;
  bool discardWanted = false;
  CLI::Option* list = app.add_flag("--list", listWanted, LoadText(kTextHelpList));
  CLI::Option* discard =
      app.add_flag("--discard-interrupted", discardWanted, LoadText(kTextHelpDiscard));
  app.add_flag("--yes,-y", options->yes, LoadText(kTextHelpYes));
  app.add_flag("--json", options->json, LoadText(kTextHelpJson));
  std::string logFile;
  std::string replayLog;
  app.add_option("--log", logFile, LoadText(kTextHelpLog))->type_name("FILE");
  app.add_option("--replay", replayLog, LoadText(kTextHelpReplay))->type_name("LOG");
  bool historyWanted = false;
  app.add_flag("--history", historyWanted, LoadText(kTextHelpHistory));
  std::string twin;
  app.add_option("--twin", twin, LoadText(kTextHelpTwin))->type_name("RECORDING.json");
  app.add_flag("--rehearse", options->rehearse, LoadText(kTextHelpRehearse));
  list->excludes(discard);
  AddFleetOptions(app, &options->fleet);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // Help exits 0 when CLI11 printed it without error; any other outcome becomes the usage
    // status.
    return app.exit(help, std::cout, std::cerr) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& error) {
    return UsageError(ParseFailure(error, app));
  }
  // CLI11 only excludes --list with --discard-interrupted, so --history against either is checked
  // by hand.
  if (historyWanted && (listWanted || discardWanted)) {
    return UsageError(FormatText(LoadText(kTextNotTogether),
                                 {"--history", listWanted ? "--list" : "--discard-interrupted"}));
  }
  options->emulated = emulated->count() > 0;
  options->stateFiles.assign(stateFiles.begin(), stateFiles.end());
  // The first state file is the one used; with a bare --emulated it is empty, and the state is
  // forgotten at exit.
  options->stateFile = stateFiles.empty() ? std::string() : stateFiles.front();
  // At most one of the three flags can be set by now, so the order only picks the action, with an
  // update when none is given.
  options->action = listWanted      ? UpdateAction::kList
                    : discardWanted ? UpdateAction::kDiscardInterrupted
                    : historyWanted ? UpdateAction::kHistory
                                    : UpdateAction::kUpdate;
  options->file = file;
  options->logFile = logFile;
  options->replayLog = replayLog;
  options->twin = twin;
  const std::string conflict = Conflict(*options, !file.empty());
  if (!conflict.empty()) {
    return UsageError(conflict);
  }
  return std::nullopt;
}

}  // namespace lf::update_tool
