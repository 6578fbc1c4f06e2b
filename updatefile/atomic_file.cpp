#include "updatefile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "updatefile/file_calls.h"

namespace lf {

namespace {

// Links followed before giving up, as the system does for a path.
constexpr int kMaxLinkHops = 40;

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

// The path a chain of symbolic links ends at (the path itself when it is no link); a
// relative link is read from the link's folder. False with errno set when a link cannot be
// read or the chain does not end.
bool FollowLinks(std::filesystem::path path, std::filesystem::path* end) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *end = path;
      return true;
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) {
      errno = error.value();
      return false;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  errno = ELOOP;
  return false;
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

ResultCode AtomicFileWriter::Fail(const char* step, int error) {
  Discard();
  failure_ = std::string(step) + ": " + std::generic_category().message(error);
  return kErrCannotOpen;
}

ResultCode AtomicFileWriter::Open(const std::filesystem::path& target, WriteTarget how) {
  Discard();
  failure_.clear();
  inPlace_ = false;
  if (target.empty() || !target.has_filename()) {
    return Fail("opening", EISDIR);
  }
  std::filesystem::path file = target;
  if (how == WriteTarget::kFollow && !FollowLinks(target, &file)) {
    return Fail("following the link", errno);
  }
  struct stat info {};
  const bool exists = ::lstat(file.c_str(), &info) == 0;
  if (how == WriteTarget::kFollow && exists && !S_ISREG(info.st_mode)) {
    return S_ISDIR(info.st_mode) ? Fail("opening", EISDIR) : OpenInPlace(file);
  }
  const bool keepMode = how == WriteTarget::kFollow && exists;
  if (how == WriteTarget::kReplace) {
    return OpenTemporary(file, 0600);
  }
  return OpenTemporary(file, keepMode ? static_cast<mode_t>(info.st_mode & 07777) : NewFileMode());
}

// A pipe or device node: its bytes go straight to it, there is nothing to replace.
ResultCode AtomicFileWriter::OpenInPlace(const std::filesystem::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return Fail("opening", errno);
  }
  fd_ = fd;
  target_ = target;
  inPlace_ = true;
  return kResultOk;
}

ResultCode AtomicFileWriter::OpenTemporary(const std::filesystem::path& target, mode_t mode) {
  target_ = target;
  // ".<name>.XXXXXX" beside the target; appended piece by piece (g++ 12 at -O3 warns
  // wrongly about operator+ on a literal here).
  std::string name(".");
  name.append(target.filename().string()).append(".XXXXXX");
  std::string pattern = (target.parent_path() / name).string();
  const int fd = CurrentFileCalls().MakeTemporary(pattern);
  if (fd < 0) {
    return Fail("creating a temporary file", errno);
  }
  fd_ = fd;
  temp_ = pattern;
  if (::fchmod(fd_, mode) != 0) {
    return Fail("setting the permissions", errno);
  }
  return kResultOk;
}

ResultCode AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) {
    return Fail("writing", EBADF);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = CurrentFileCalls().Write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return Fail("writing", errno);
    }
    if (n == 0) {
      return Fail("writing", EIO);  // no progress and no reason: never loop on it
    }
    done += static_cast<std::size_t>(n);
  }
  return kResultOk;
}

ResultCode AtomicFileWriter::Commit() {
  if (fd_ < 0) {
    return Fail("writing", EBADF);
  }
  FileCalls& calls = CurrentFileCalls();
  // A pipe or device node cannot be flushed to disk; it is only closed.
  if (!inPlace_ && calls.Sync(fd_) != 0) {
    return Fail("flushing to disk", errno);
  }
  const int fd = fd_;
  fd_ = -1;
  if (calls.Close(fd) != 0) {
    return Fail("closing", errno);
  }
  if (inPlace_) {
    return kResultOk;
  }
  if (calls.Rename(temp_.c_str(), target_.c_str()) != 0) {
    return Fail("renaming into place", errno);
  }
  temp_.clear();
  SyncFolder(target_.parent_path());
  return kResultOk;
}

ResultCode WriteFileAtomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes, WriteTarget how,
                               std::string* reason) {
  AtomicFileWriter writer;
  ResultCode code = writer.Open(target, how);
  if (Succeeded(code)) {
    code = writer.Write(bytes);
  }
  if (Succeeded(code)) {
    code = writer.Commit();
  }
  if (reason != nullptr) {
    *reason = writer.FailureReason();
  }
  return code;
}

ResultCode WriteAllBytes(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return kErrCannotOpen;
    }
    done += static_cast<std::size_t>(n);
  }
  return kResultOk;
}

}  // namespace lf
