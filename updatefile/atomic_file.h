// Replacing a file so that a crash or power cut never leaves it torn: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the
// target. Until the rename the previous file is untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result_codes.h"

namespace lf {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // A writer that was not committed removes its temporary file.
  ~AtomicFileWriter();

  // Creates the temporary file beside `target`. kErrCannotOpen when that fails.
  ResultCode Open(const std::filesystem::path& target);
  ResultCode Write(std::span<const std::uint8_t> bytes);
  // Flushes the temporary file to disk and renames it over the target.
  ResultCode Commit();

  const std::filesystem::path& TemporaryPath() const { return temp_; }

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

// Open, Write and Commit in one; the first failure's code.
ResultCode WriteFileAtomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes);

}  // namespace lf
