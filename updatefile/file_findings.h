// What the check found wrong with an update file it refused, for the details of the
// refusal's message: why the file cannot be opened, which rule a broken package breaks,
// the model a file of another model is for, the versions its firmware blocks are for.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/open_failure.h"
#include "updatefile/store_types.h"

namespace lf {

class CUpdateFileStore;

struct FileFindings {
  OpenFailureReason open;              // kErrCannotOpen
  std::string brokenRule;              // kErrChecksum: empty when the container's sum failed
  std::string fileModel;               // kErrModelMismatch
  std::vector<std::string> blockKeys;  // kErrNoFittingBlock
  std::string targetVersion;           // kErrAlreadyApplied
};

// Looks at a refused file again: `loaded` is the handle the load gave (FileHandle{} when
// it failed), `broken` the rule the package rules named.
FileFindings FindWhyRefused(CUpdateFileStore& store, ResultCode code,
                            const std::filesystem::path& path, FileHandle loaded,
                            std::string broken);

}  // namespace lf
