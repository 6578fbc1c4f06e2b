// File calls that fail one step of one save the way a full or failing disk does: the
// temporary file cannot be created, a write stops short and then finds no space, a write
// or the flush reports an error, or the rename is refused. Saves before the chosen one
// go through untouched.
#pragma once

#include <cerrno>
#include <string>

#include "updatefile/file_calls.h"

namespace lf::testing {

enum class DiskFault { kTemporary, kShortWrite, kWrite, kSync, kRename };

class FailingFileCalls : public FileCalls {
 public:
  // Fails `fault` with `error` on save number `save` (from 1, counted by the temporary
  // files created).
  FailingFileCalls(DiskFault fault, int error, int save = 1)
      : fault_(fault), error_(error), save_(save) {}

  bool fired() const { return fired_; }

  int MakeTemporary(std::string& pattern) override {
    ++saves_;
    if (Armed(DiskFault::kTemporary)) {
      return Fail(-1);
    }
    return FileCalls::MakeTemporary(pattern);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (Armed(DiskFault::kShortWrite) && !shortWritten_ && size > 1) {
      shortWritten_ = true;
      return FileCalls::Write(fd, data, size / 2);
    }
    if (Armed(DiskFault::kWrite) || Armed(DiskFault::kShortWrite)) {
      return Fail(-1);
    }
    return FileCalls::Write(fd, data, size);
  }
  int Sync(int fd) override { return Armed(DiskFault::kSync) ? Fail(-1) : FileCalls::Sync(fd); }
  int Rename(const char* from, const char* to) override {
    return Armed(DiskFault::kRename) ? Fail(-1) : FileCalls::Rename(from, to);
  }

 private:
  bool Armed(DiskFault step) const { return fault_ == step && saves_ == save_; }
  int Fail(int result) {
    fired_ = true;
    errno = error_;
    return result;
  }

  DiskFault fault_;
  int error_;
  int save_;
  int saves_ = 0;
  bool shortWritten_ = false;
  bool fired_ = false;
};

// File calls that refuse every deletion, as a folder the user may no longer write does.
class RefusingDeletion : public FileCalls {
 public:
  int Unlink(const char* /*path*/) override {
    errno = EACCES;
    return -1;
  }
};

}  // namespace lf::testing
