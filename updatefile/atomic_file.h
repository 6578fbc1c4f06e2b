// Replacing a file so that a crash or power cut never leaves it torn: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the
// target. Until the rename the previous file is untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/result_codes.h"

namespace lf {

// What stands at the target decides how it is written.
enum class WriteTarget {
  // A user's output file: a symbolic link is followed and the file it points to replaced;
  // an existing file keeps its permission bits; a pipe or device node is written in place.
  kFollow,
  // A file the program owns (the backup record): always a regular file of its own,
  // readable by its owner alone (0600), replaced atomically, whatever stands at the path.
  kReplace,
};

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // A writer that was not committed removes its temporary file.
  ~AtomicFileWriter();

  // Creates the temporary file beside the file that will be replaced (or opens a pipe or
  // device node). kErrCannotOpen when that fails.
  ResultCode Open(const std::filesystem::path& target, WriteTarget how = WriteTarget::kFollow);
  ResultCode Write(std::span<const std::uint8_t> bytes);
  // Flushes the temporary file to disk and renames it over the target.
  ResultCode Commit();

  const std::filesystem::path& TemporaryPath() const { return temp_; }
  // After a failure: the step that failed and the system's reason, for example
  // "flushing to disk: Input/output error".
  const std::string& FailureReason() const { return failure_; }

 private:
  ResultCode Fail(const char* step, int error);
  ResultCode OpenInPlace(const std::filesystem::path& target);
  ResultCode OpenTemporary(const std::filesystem::path& target, mode_t mode);
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool inPlace_ = false;
  std::string failure_;
};

// Open, Write and Commit in one; the first failure's code. `reason` (optional) receives
// the writer's failure reason.
ResultCode WriteFileAtomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes,
                               WriteTarget how = WriteTarget::kFollow,
                               std::string* reason = nullptr);

// Writes every byte to an open descriptor (standard output, for instance), going on after
// short writes. kErrCannotOpen when a write fails.
ResultCode WriteAllBytes(int fd, std::span<const std::uint8_t> bytes);

}  // namespace lf
