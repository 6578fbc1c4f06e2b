// Finding the monitor an update was applied to, after it has restarted or been
// power-cycled: the connected monitor with the recorded model and serial number whose
// version is the version the update was to produce.
#pragma once

#include <string>

#include "device/hid_device.h"
#include "updatefile/backup_record.h"

namespace lf {

// How hard to try for a version from a monitor that does not give one at once.
enum class VersionRetry {
  kSettingCycle,  // switch setting B8 off and on again, then read once more (at start)
  kRepeatedReads  // read up to 15 times, 1000 ms apart (after a power cycle)
};

// Walks the normal-mode monitors in discovery order and returns the first supported one
// whose serial number, model and version equal the record's serial, model and
// mergedTarget exactly; null when none does. Monitors that cannot be read are passed over.
CHidDevice* FindUpdatedMonitor(const BackupRecord& record, const std::string& mergedTarget,
                               VersionRetry retry);

// True when the record's stage code says that the update may have finished: sub-image 1
// was written and the loader part was under way (stage codes 400 to 599).
bool MayHaveFinished(const BackupRecord& record);

}  // namespace lf
