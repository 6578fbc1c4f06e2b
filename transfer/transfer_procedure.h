// The firmware transfer: takes one monitor from its firmware to the firmware of the update
// file in phases, each recorded in the backup record and saved to the backup file once its
// work succeeded, so that a later run resumes at the first unfinished phase.
#pragma once

#include "base/result_codes.h"
#include "device/hid_device.h"
#include "protocol/progress.h"
#include "updatefile/update_store.h"

namespace lf {

// Runs every phase the backup record's stage code leaves to do and returns 0 with the
// stage code at its end value, or the first failure. device (an object of the
// connected-device list), record and backupRecord are required; updateFile only when
// nothing has been done yet. The device the update ends
// with is then GetCurrentUpdateDevice(): null when it left none (the monitor left the bus,
// or the update was refused), and the caller's object may then have been deleted.
ResultCode RunUpdate(CHidDevice* device, ProgressRecord* record, FileHandle updateFile,
                     FileHandle backupRecord);

// What only the monitor can tell: whether the package's sub-image 1 fits its block channel.
// Reads the channel's block size and count and writes nothing: kErrNoFittingBlock when it
// does not fit (or the monitor has no block channel), the channel's codes when the monitor
// cannot tell, 0 otherwise (also for a package without sub-image 1).
ResultCode CheckImage1Fits(CHidDevice* device, FileHandle updateFile);

}  // namespace lf
