// Why a file that a reader refused cannot be opened: looked at again after the refusal, so
// that a message can name the reason (missing, a folder, not a regular file, too large,
// permission denied) instead of only saying that the file cannot be opened.
#pragma once

#include <cstdint>
#include <filesystem>

namespace lf {

enum class OpenFailure {
  kNone,              // the file opens now: it changed, or could not be read to its end
  kMissing,           // no such file (or a part of the path is no folder)
  kFolder,            // the path names a folder
  kNotRegular,        // a pipe, a device node or a socket
  kTooLarge,          // larger than the readers take
  kPermissionDenied,  // the user may not read it (or may not search a folder on the way)
  kOther,             // the system refused it for another reason; see `error`
};

struct OpenFailureReason {
  OpenFailure kind = OpenFailure::kNone;
  int error = 0;  // the system's error number, where the system gave one
};

// Looks at the path as a reader taking at most `maxSize` bytes would: the link followed,
// nothing read, a pipe never opened.
OpenFailureReason DiagnoseOpenFailure(const std::filesystem::path& path, std::uintmax_t maxSize);

}  // namespace lf
