// The SHA-256 of a file, in lower-case hex, as the exchange log and the update history name
// an update file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lf {

struct FileDigest {
  std::uintmax_t size = 0;
  std::string sha256;  // 64 lower-case hex digits; empty when the file could not be read
};

FileDigest DigestFile(const std::filesystem::path& path);

}  // namespace lf
