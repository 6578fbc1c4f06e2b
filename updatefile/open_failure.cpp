/*
 * Explains why a path cannot be opened by looking at it again: stat for existence, type and size,
 * then a read-only open only of a regular file within the size limit. Errors from the system are
 * sorted into kinds by errno.
 */
#include "updatefile/open_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lf {

namespace {

OpenFailureReason FromError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {OpenFailure::kMissing, error};
    case EACCES:
    case EPERM:
      return {OpenFailure::kPermissionDenied, error};
    default:
      return {OpenFailure::kOther, error};
  }
}

}  // namespace

OpenFailureReason DiagnoseOpenFailure(const std::filesystem::path& path, std::uintmax_t maxSize) {
  if (path.empty()) {
    return {OpenFailure::kMissing, ENOENT};
  }
  struct stat info {};
  // stat follows a link, so the kind is that of its target.
  if (::stat(path.c_str(), &info) != 0) {
    return FromError(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return {OpenFailure::kFolder, 0};
  }
  if (!S_ISREG(info.st_mode)) {
    return {OpenFailure::kNotRegular, 0};  // never opened: a pipe could block, a device act
  }
  // A negative size is taken as too large.
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxSize) {
    return {OpenFailure::kTooLarge, 0};
  }
  // O_NONBLOCK keeps the open from waiting; O_CLOEXEC keeps the descriptor from child processes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return FromError(errno);
  }
  ::close(fd);
  // kNone: the file opens now.
  return {};
}

}  // namespace lf
