// lumaflash-hid record: a recording of the connected monitor (or of the emulated one),
// written to a file or to standard output.
#pragma once

#include <string>

namespace lf::hid_tool {

struct RecordOptions {
  std::string device;  // empty: every maker interface on the bus
  bool emulated = false;
  std::string stateFile;  // with emulated: the emulated monitor's state file (may be empty)
  bool anonymize = false;
  std::string output;  // empty or "-": standard output
};

// Exit status 0 when the recording was written, 1 on a failure (reason on standard error).
int RecordCommand(const RecordOptions& options);

}  // namespace lf::hid_tool
