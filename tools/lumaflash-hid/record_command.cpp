/*
 * Records the connected monitor: RecordMonitor fills a Recording, EncodeRecording turns it into
 * one text, and that text goes to standard output or, through WriteFileAtomically, to the named
 * file. In emulated mode an EmulatedSession is first built from the state file and stays in scope
 * while the same recording path runs.
 */
#include "tools/lumaflash-hid/record_command.h"

#include <iostream>
#include <vector>

#include "base/result_codes.h"
#include "build_settings.h"
#include "session/emulated_session.h"
#include "session/monitor_recorder.h"
#include "text/terminal_text.h"
#include "updatefile/atomic_file.h"

namespace lf::hid_tool {
namespace {

// Prints the formatted code, its description and the escaped reason as one line on standard error,
// and always gives exit status 1.
int Fail(ResultCode code, const std::string& reason) {
  char text[11];
  FormatResultCode(code, text);
  std::cerr << "lumaflash-hid: " << text << " " << DescribeResult(code) << ": "
            << EscapeControls(reason) << "\n";
  return 1;
}

int Record(const RecordOptions& options) {
  Recording recording;
  std::string error;
  const RecordRequest request{options.device, options.anonymize,
                              std::string("lumaflash-hid ") + kProgramVersion};
  const ResultCode code = RecordMonitor(request, &recording, &error);
  if (Failed(code)) {
    return Fail(code, error);
  }
  const std::string document = EncodeRecording(recording);
  // Both an empty output and "-" mean standard output, and nothing is written to disk.
  if (options.output.empty() || options.output == "-") {
    std::cout << document;
    return 0;
  }
  const ResultCode written = WriteFileAtomically(
      options.output, std::vector<std::uint8_t>(document.begin(), document.end()));
  if (Failed(written)) {
    return Fail(written, options.output + " cannot be written");
  }
  return 0;
}

}  // namespace

int RecordCommand(const RecordOptions& options) {
  if (!options.emulated) {
    return Record(options);
  }
  // The emulated monitor plays the connected one; its state file is loaded and, since a
  // recording changes nothing, never rewritten.
  EmulatedSession session(options.stateFile);
  // A session that reports an error stops the command before any recording, as kErrCannotOpen.
  if (!session.Error().empty()) {
    return Fail(kErrCannotOpen, session.Error());
  }
  return Record(options);
}

}  // namespace lf::hid_tool
