// The details under a result's message ("Show Details" in the window, one line at the
// console): the result code, the file's path and what exactly was wrong, from what the
// file check found, the monitor's model and version and the last refusal of the device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/file_findings.h"

namespace lf {

struct ResultDetailContext {
  std::string filePath;  // empty: no file is concerned
  std::string monitorModel;
  std::string monitorVersion;  // the monitor's 15-digit version text
  FileFindings file;           // what the file check found, for a refused file
};

// The lines of the details in the current language, the result code first.
std::vector<std::string> ResultDetailLines(ResultCode code, const ResultDetailContext& context);

// The lines as the window shows them (one a line) and the console prints them (one line).
std::string JoinDetailLines(const std::vector<std::string>& lines, std::string_view separator);

}  // namespace lf
