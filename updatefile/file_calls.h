// The system calls through which files are written, behind one replaceable table, so that
// tests can make any step fail the way a full or failing disk does (no space, an I/O error,
// a short write, a rename or a deletion that is refused) and see what the writer leaves behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace lf {

// Each call behaves like the system call of the same name: -1 (or a short count) with
// errno set on failure.
class FileCalls {
 public:
  // mkstemp(): creates and opens a new file from a pattern ending in "XXXXXX".
  virtual int MakeTemporary(std::string& pattern);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual ~FileCalls() = default;
};

// The calls in use: the system's, unless a ScopedFileCalls replaces them.
FileCalls& CurrentFileCalls();

// Replaces the calls process-wide for its lifetime (tests only; not while another thread
// writes a file).
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls& calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls* previous_;
};

}  // namespace lf
