// Records a monitor without changing it: every maker interface on the bus (or the one
// named), normal and update mode, with its attributes, strings and report descriptor, and
// the reads the tool makes before an update changes anything, each with the exchanges it
// took. Every connection goes through a read-only bus (read_only_bus.h), so no write that
// could change the monitor ever reaches it, whatever the reads below ask for.
#pragma once

#include <string>

#include "base/result_codes.h"
#include "session/recording.h"

namespace lf {

struct RecordRequest {
  std::string devicePath;  // empty: every maker interface on the bus
  bool anonymize = false;  // replace the serial number everywhere by a stand-in
  std::string tool;        // program and version written into the recording
};

// Records through the process-wide bus. kErrNotFound (with *error saying why) when there
// is no maker interface to record; kErrCannotOpen when the named one cannot be opened.
ResultCode RecordMonitor(const RecordRequest& request, Recording* recording, std::string* error);

// Now, as the recording's time stamp: UTC, ISO 8601, to the second.
std::string RecordingTimeNow();

}  // namespace lf
