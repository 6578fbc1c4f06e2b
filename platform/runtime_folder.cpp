/*
 * lstat judges a symbolic link as itself, so it fails the directory test; the 07777 mask also
 * counts setuid, setgid and sticky bits against exactly 0700.
 */
#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lf {

std::string PrivateRuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || folder[0] != '/') {
    return {};
  }
  struct stat info {};
  if (::lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 07777) != 0700) {
    return {};
  }
  return folder;
}

}  // namespace lf
