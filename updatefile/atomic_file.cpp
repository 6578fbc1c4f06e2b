#include "updatefile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace lf {

namespace {

// The mode a newly created file gets from the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Makes the rename itself durable.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

ResultCode AtomicFileWriter::Open(const std::filesystem::path& target) {
  Discard();
  if (target.empty() || !target.has_filename()) {
    return kErrCannotOpen;
  }
  target_ = target;
  // ".<name>.XXXXXX" beside the target; appended piece by piece (g++ 12 at -O3 warns
  // wrongly about operator+ on a literal here).
  std::string name(".");
  name.append(target.filename().string()).append(".XXXXXX");
  std::string pattern = (target.parent_path() / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    return kErrCannotOpen;
  }
  fd_ = fd;
  temp_ = pattern;
  if (::fchmod(fd_, NewFileMode()) != 0) {
    Discard();
    return kErrCannotOpen;
  }
  return kResultOk;
}

ResultCode AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) {
    return kErrCannotOpen;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      Discard();
      return kErrCannotOpen;
    }
    done += static_cast<std::size_t>(n);
  }
  return kResultOk;
}

ResultCode AtomicFileWriter::Commit() {
  if (fd_ < 0) {
    return kErrCannotOpen;
  }
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    return kErrCannotOpen;
  }
  temp_.clear();
  SyncFolder(target_.parent_path());
  return kResultOk;
}

ResultCode WriteFileAtomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
  AtomicFileWriter writer;
  ResultCode code = writer.Open(target);
  if (Succeeded(code)) {
    code = writer.Write(bytes);
  }
  if (Succeeded(code)) {
    code = writer.Commit();
  }
  return code;
}

}  // namespace lf
