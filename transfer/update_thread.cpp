/*
 * Runs RunUpdate on the worker thread with the owner's device, update file and backup record,
 * moves the owner's progress bar, and hands the owner the result.
 */
#include "transfer/update_thread.h"

#include "transfer/transfer_procedure.h"

namespace lf {

CUpdateThread::~CUpdateThread() {
  EndThread();
}

void CUpdateThread::Start(UpdateOwner* owner) {
  if (owner == nullptr) {
    return;
  }
  owner_ = owner;
  if (IsRunning()) {
    Resume();
  }
}

void CUpdateThread::Run() {
  ProgressRecord record = MakeProgressRecord(owner_);
  const ResultCode result = RunUpdate(owner_->UpdateDevice(), &record, owner_->UpdateFile(),
                                      owner_->UpdateBackupRecord());
  owner_->SetUpdateResult(result);
}

}  // namespace lf
