// Writing the settings a backup record saved back to a monitor.
#pragma once

#include "device/hid_device.h"
#include "updatefile/backup_record.h"

namespace lf {

// Ends block mode (when the monitor has the block channel) and writes settings 53, 54, 22
// (with the handshake), 45 and B8 from the record, in this order; a refused setting does
// not keep the others from coming back. True when every write succeeded.
bool RestoreSavedSettings(CHidDevice* device, const BackupRecord& record);

}  // namespace lf
