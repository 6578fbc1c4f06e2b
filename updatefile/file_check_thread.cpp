#include "updatefile/file_check_thread.h"

#include "updatefile/file_check.h"
#include "updatefile/update_store.h"

namespace lf {

CFileThread::~CFileThread() {
  EndThread();
}

void CFileThread::Run() {
  if (owner_ == nullptr) {
    return;
  }
  const std::string model = owner_->MonitorModelName();
  const std::string version = owner_->MonitorVersionText();
  FileHandle package{};
  const ResultCode result = CheckUpdateFile(UpdateFileStore(), path_, model, version, &package);
  if (result == kResultOk) {
    owner_->SetUpdateFile(package);
  }
  owner_->SetFileResult(result);
}

}  // namespace lf
