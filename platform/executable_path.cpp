#include "platform/executable_path.h"

#include <unistd.h>

#include <vector>

namespace lf {

std::optional<std::string> ExecutablePath() {
  // The link's length is not known in advance: grow the buffer until the path fits.
  for (std::size_t size = 256; size <= 65536; size *= 2) {
    std::vector<char> buffer(size);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  return std::nullopt;
}

}  // namespace lf
