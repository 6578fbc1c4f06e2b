/*
 * Turns versions into display text "AAAAA-BBBBB-CCCCC". For the backup record, each "00000" group
 * of the target is filled from the record's previous version. For an update file, each such group
 * is filled from the digits the monitor reports, asked once per open group at the time of the
 * call.
 */
#include "session/version_display.h"

#include <array>

#include "session/version_text.h"
#include "updatefile/update_store.h"

namespace lf {

std::string GetBackupVersionText(const BackupRecord& backup) {
  return FormatVersion(MergeVersion(backup.targetVersion, backup.previousVersion));
}

std::string GetFileVersionText(FileHandle updateFile, MonitorIdentity& monitor) {
  std::array<char, 17> buffer{};
  // Reads at most 16 bytes into a zeroed 17-byte buffer, so the text stays terminated even when
  // all 16 are used.
  if (GetFileItem(kItemTargetVersion, buffer.data(), 16, updateFile) != kResultOk) {
    return {};
  }
  std::string version = buffer.data();
  for (std::size_t position : {std::size_t{0}, std::size_t{5}, std::size_t{10}}) {
    if (!IsOpenVersionGroup(version, position)) {
      continue;
    }
    const std::string current = monitor.GetVersionDigits(1);
    if (current.size() >= position + kVersionGroupLength) {
      version.replace(position, kVersionGroupLength, current, position, kVersionGroupLength);
    }
  }
  return FormatVersion(version);
}

}  // namespace lf
