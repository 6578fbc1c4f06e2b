// CUpdateThread: the worker that runs the firmware transfer for the main window.
#pragma once

#include "base/result_codes.h"
#include "base/worker_thread.h"
#include "device/hid_device.h"
#include "transfer/transfer_progress.h"
#include "updatefile/update_store.h"

namespace lf {

// What the update worker reads from and writes to the window that owns it. The window
// must not touch these (nor the monitor) while the worker runs; it reads the result after
// the worker has ended.
class UpdateOwner : public ProgressDisplay {
 public:
  virtual CHidDevice* UpdateDevice() = 0;
  virtual FileHandle UpdateFile() = 0;
  virtual FileHandle UpdateBackupRecord() = 0;
  virtual void SetUpdateResult(ResultCode result) = 0;
  virtual ~UpdateOwner() = default;
};

class CUpdateThread : public CThread {
 public:
  CUpdateThread() = default;
  ~CUpdateThread() override;

  // Stores the owner and lets the suspended thread run; with no owner nothing happens and
  // the worker stays suspended.
  void Start(UpdateOwner* owner);

 protected:
  void Run() override;

 private:
  UpdateOwner* owner_ = nullptr;
};

}  // namespace lf
