// The check of a chosen update file against the connected monitor: load it, compare the
// model, refuse an update the monitor already carries, and find the firmware block that
// fits the monitor's version. The file-check worker runs this on its thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result_codes.h"
#include "updatefile/store_types.h"

namespace lf {

class CUpdateFileStore;

// Step one, before anything is asked of the monitor: loads the file and refuses a firmware
// package that the transfer could never carry out as it describes (CheckPackageRules):
// kErrChecksum, with the rule it breaks in `broken` (optional). The codes of loading the
// file otherwise. Whatever was loaded stays in the store.
ResultCode LoadUpdateFileForCheck(CUpdateFileStore& store, const std::filesystem::path& path,
                                  FileHandle* loaded, std::string* broken = nullptr);

// The rest of the check on a loaded file. On success `package` is the handle of the
// single-block package to apply (the loaded one, or for a multi-block package the one
// extracted from it); on failure it is left as it was.
//   kErrModelMismatch     the file is for another model
//   kErrFailed            the monitor's version text is shorter than 15 characters
//   kErrAlreadyApplied    every group of the target version other than "00000" equals the
//                         monitor's group at the same place
//   kErrNoFittingBlock    no block fits the monitor's version
//   kErrNotFound          the file is not a firmware package
ResultCode CheckLoadedUpdateFile(CUpdateFileStore& store, FileHandle loaded,
                                 std::string_view monitorModel, std::string_view monitorVersion,
                                 FileHandle* package);

// Both steps in one, for callers that know the monitor's model and version already.
ResultCode CheckUpdateFile(CUpdateFileStore& store, const std::filesystem::path& path,
                           std::string_view monitorModel, std::string_view monitorVersion,
                           FileHandle* package, std::string* broken = nullptr);

}  // namespace lf
