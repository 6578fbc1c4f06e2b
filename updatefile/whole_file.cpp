#include "updatefile/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lf {

namespace {

// Closes the descriptor when the read ends, whichever way.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() { ::close(fd_); }

 private:
  int fd_;
};

bool ReadAll(int fd, std::vector<std::uint8_t>* bytes) {
  std::size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;  // an error, or the file shrank while being read
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ResultCode ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                         std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  // Non-blocking, so that opening a named pipe cannot hang; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return kErrCannotOpen;
  }
  FdCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uintmax_t>(info.st_size) > maxSize) {
    return kErrCannotOpen;
  }
  bytes->resize(static_cast<std::size_t>(info.st_size));
  if (!ReadAll(fd, bytes)) {
    bytes->clear();
    return kErrCannotOpen;
  }
  return kResultOk;
}

}  // namespace lf
