#include "updatefile/file_check_thread.h"

#include <utility>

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
  // The file first: a file that cannot be loaded or never applies is refused before the
  // monitor is asked anything.
  FileHandle loaded{};
  FileHandle package{};
  std::string broken;
  ResultCode result = LoadUpdateFileForCheck(UpdateFileStore(), path_, &loaded, &broken);
  if (result == kResultOk) {
    const std::string model = owner_->MonitorModelName();
    const std::string version = owner_->MonitorVersionText();
    result = CheckLoadedUpdateFile(UpdateFileStore(), loaded, model, version, &package);
  }
  if (result == kResultOk) {
    owner_->SetUpdateFile(package);
  } else {
    owner_->SetFileFindings(
        FindWhyRefused(UpdateFileStore(), result, path_, loaded, std::move(broken)));
  }
  owner_->SetFileResult(result);
}

}  // namespace lf
