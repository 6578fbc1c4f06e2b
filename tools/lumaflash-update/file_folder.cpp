/*
 * Chooses an update file for one monitor by running PreflightFile on each .pnu file in a folder,
 * in name order. The verdicts are sorted into fitting, already applied and refused. PickFromFolder
 * returns the single fitting file with its pre-flight, or a FolderPick with an exit status and a
 * message saying why none was taken.
 */
#include "tools/lumaflash-update/file_folder.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/check_command.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextNoFiles = 1505;
constexpr std::uint16_t kTextTwoFit = 1506;
constexpr std::uint16_t kTextNoneFits = 1507;
constexpr std::uint16_t kTextHasNewest = 1508;

// The .pnu files of the folder (not its subfolders), by name.
std::vector<std::filesystem::path> UpdateFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error_code overload, a folder that cannot be read yields no entries, and the caller
  // reports that as no update files. The extension match is exact, so a name ending in .PNU is
  // skipped.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kindError;
    if (entry.path().extension() == ".pnu" && entry.is_regular_file(kindError)) {
      files.push_back(entry.path());
    }
  }
  // Sorting keeps the order of the pre-flights, and the two names in the two-fit message, the same
  // on every run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Name(const std::filesystem::path& file) {
  return file.filename().string();
}

FolderPick NothingPicked(int status, std::string message) {
  FolderPick pick;
  pick.exitStatus = status;
  pick.message = std::move(message);
  return pick;
}

}  // namespace

FolderPick PickFromFolder(const std::filesystem::path& folder, const ListedMonitor& monitor) {
  const std::string label = monitor.model + " (S/N:" + monitor.serial + ")";
  const std::vector<std::filesystem::path> files = UpdateFilesIn(folder);
  if (files.empty()) {
    return NothingPicked(kExitFailed, FormatText(LoadText(kTextNoFiles), {folder.string()}));
  }
  std::vector<FolderPick> fitting;
  std::string applied;
  std::string refused;
  for (const std::filesystem::path& file : files) {
    const Preflight preflight = PreflightFile(monitor, file);
    // A monitor that has gone ends the scan at once, and the remaining files are not tried.
    if (preflight.code == kErrMonitorNotFound) {
      return NothingPicked(kExitNoMonitor, ConsoleMessageText(preflight.code, BackupRecord{}));
    }
    if (preflight.code == kResultOk) {
      fitting.push_back({kExitOk, file, preflight, {}});
    } else if (preflight.code == kErrAlreadyApplied) {
      // Only the last already-applied name in sorted order is kept for the message.
      applied = Name(file);
    } else {
      // Refusals build up as "name: reason" joined by "; ", for example "a.pnu: R1; b.pnu: R2",
      // where each R is the console text for that code.
      refused += (refused.empty() ? "" : "; ") + Name(file) + ": " +
                 ConsoleMessageText(preflight.code, BackupRecord{});
    }
  }
  if (fitting.size() == 1) {
    return fitting.front();
  }
  // Two or more fits are refused rather than guessed, and only the first two names are given.
  if (fitting.size() > 1) {
    return NothingPicked(
        kExitFailed,
        FormatText(LoadText(kTextTwoFit), {label, Name(fitting[0].file), Name(fitting[1].file)}));
  }
  if (!applied.empty()) {
    return NothingPicked(kExitAlreadyApplied,
                         FormatText(LoadText(kTextHasNewest), {label, applied}));
  }
  return NothingPicked(kExitFailed,
                       FormatText(LoadText(kTextNoneFits), {folder.string(), label, refused}));
}

}  // namespace lf::update_tool
