// CFileThread: the worker that checks a chosen update file against the selected monitor
// while the main window waits and polls it.
#pragma once

#include <filesystem>
#include <string>

#include "base/result_codes.h"
#include "base/worker_thread.h"
#include "updatefile/file_findings.h"
#include "updatefile/store_types.h"

namespace lf {

// What the file-check worker reads from and writes to the window that owns it. The window
// reads the results only after the worker has ended.
class FileCheckOwner {
 public:
  virtual ~FileCheckOwner() = default;
  // The selected monitor's model name (read from the monitor on first use, then kept).
  virtual std::string MonitorModelName() = 0;
  // The selected monitor's version text as the monitor object keeps it (not read again).
  virtual std::string MonitorVersionText() = 0;
  virtual void SetFileResult(ResultCode result) = 0;
  // Called only when the file is accepted: the package the update will apply.
  virtual void SetUpdateFile(FileHandle package) = 0;
  // Called only when the file is refused, before SetFileResult: what was wrong with it.
  virtual void SetFileFindings(FileFindings findings) { static_cast<void>(findings); }
};

class CFileThread : public CThread {
 public:
  CFileThread() = default;
  ~CFileThread() override;

  // Set before the worker is resumed.
  void SetOwner(FileCheckOwner* owner) { owner_ = owner; }
  void SetPath(std::filesystem::path path) { path_ = std::move(path); }

 protected:
  // Loads the file into the update file store and checks it; the verdict goes to the owner.
  void Run() override;

 private:
  FileCheckOwner* owner_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace lf
