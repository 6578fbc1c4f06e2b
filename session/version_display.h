// The version texts the main window shows for the backup record and for an update file.
#pragma once

#include <string>

#include "discovery/monitor_identity.h"
#include "updatefile/backup_record.h"
#include "updatefile/store_types.h"

namespace lf {

// The version the recorded update produces: its target with the "00000" groups taken from
// the previous version, in display form.
std::string GetBackupVersionText(const BackupRecord& backup);

// The version the update file produces on this monitor, in display form: the file's target
// version with each "00000" group filled from the monitor's version read afresh. Empty when
// the file has no target version.
std::string GetFileVersionText(FileHandle updateFile, MonitorIdentity& monitor);

}  // namespace lf
