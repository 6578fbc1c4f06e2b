/*
 * Routes the file system calls through a FileCalls table: the system's, or a replacement while a
 * ScopedFileCalls lives. The replacement sits in one atomic pointer, and CurrentFileCalls reads it
 * on every call, falling back to a static table that forwards straight to POSIX.
 */
#include "updatefile/file_calls.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace lf {

namespace {

FileCalls& SystemCalls() {
  static FileCalls calls;
  return calls;
}

std::atomic<FileCalls*>& Installed() {
  static std::atomic<FileCalls*> installed{nullptr};
  return installed;
}

}  // namespace

int FileCalls::MakeTemporary(std::string& pattern) {
  // mkstemp rewrites the trailing "XXXXXX" in the string's own buffer, so afterwards `pattern`
  // holds the created file's name.
  return ::mkstemp(pattern.data());
}

ssize_t FileCalls::Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int FileCalls::Sync(int fd) {
  return ::fsync(fd);
}

int FileCalls::Close(int fd) {
  return ::close(fd);
}

int FileCalls::Rename(const char* from, const char* to) {
  return ::rename(from, to);
}

int FileCalls::Unlink(const char* path) {
  return ::unlink(path);
}

FileCalls& CurrentFileCalls() {
  FileCalls* installed = Installed().load(std::memory_order_acquire);
  return installed != nullptr ? *installed : SystemCalls();
}

// exchange hands back the table that was in place, which the destructor stores again; nested
// scopes must end in the reverse order of their creation.
ScopedFileCalls::ScopedFileCalls(FileCalls& calls)
    : previous_(Installed().exchange(&calls, std::memory_order_acq_rel)) {}

ScopedFileCalls::~ScopedFileCalls() {
  Installed().store(previous_, std::memory_order_release);
}

}  // namespace lf
