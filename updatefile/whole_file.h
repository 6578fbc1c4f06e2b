// Reading a whole regular file into memory, with a size limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result_codes.h"

namespace lf {

// kErrCannotOpen when the path cannot be opened or read, is not a regular file (a
// directory, a pipe, a device) or is larger than `maxSize` bytes; `bytes` is then empty.
ResultCode ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                         std::vector<std::uint8_t>* bytes);

}  // namespace lf
