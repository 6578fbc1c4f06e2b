#include "session/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "session/hex_text.h"

namespace lf {

namespace {

// Hashes what fd holds to its end; false when a read fails.
bool HashAll(int fd, EVP_MD_CTX* context, std::uintmax_t* size) {
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      return true;
    }
    if (EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(n)) != 1) {
      return false;
    }
    *size += static_cast<std::uintmax_t>(n);
  }
}

}  // namespace

FileDigest DigestFile(const std::filesystem::path& path) {
  // Never waits on a pipe or a device node named as the update file: only a regular file
  // is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  struct stat info {};
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
  FileDigest digest;
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> hash{};
  unsigned int length = 0;
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && context != nullptr &&
                  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                  HashAll(fd, context.get(), &digest.size) &&
                  EVP_DigestFinal_ex(context.get(), hash.data(), &length) == 1;
  ::close(fd);
  if (!ok) {
    return {};
  }
  digest.sha256 = ToHex(std::span<const std::uint8_t>(hash.data(), length));
  return digest;
}

}  // namespace lf
