/*
 * Exposes the one process-wide store through free functions that each forward to the same instance
 * and return its result unchanged. SubImagePayload is the one wrapper that adapts its result,
 * turning the store's code into a pointer or null.
 */
#include "updatefile/update_store.h"

#include "updatefile/update_file_store.h"

namespace lf {

CUpdateFileStore& UpdateFileStore() {
  // A function-local static is built on the first call, which also creates the cipher context
  // through the store's constructor; the language runs that initialisation once, even when first
  // calls race.
  static CUpdateFileStore store;
  return store;
}

ResultCode LoadUpdateFile(const std::filesystem::path& path, FileHandle* handle) {
  return UpdateFileStore().LoadUpdateFile(path, handle);
}

ResultCode GetFileItem(int item, void* buffer, std::size_t size, FileHandle handle) {
  return UpdateFileStore().GetFileItem(item, buffer, size, handle);
}

ResultCode SetFileItem(int item, const void* data, std::size_t size, FileHandle handle) {
  return UpdateFileStore().SetFileItem(item, data, size, handle);
}

bool HasFileItem(int item, FileHandle handle) {
  return UpdateFileStore().HasFileItem(item, handle);
}

ResultCode SaveUpdateFile(FileHandle handle, const std::filesystem::path& path) {
  return UpdateFileStore().SaveUpdateFile(handle, path);
}

void ReleaseUpdateFiles() {
  UpdateFileStore().ReleaseUpdateFiles();
}

ResultCode CreateStateRecord(const CMonitorStateRecord& fields, FileHandle* handle) {
  return UpdateFileStore().CreateStateRecord(fields, handle);
}

ResultCode SetStateRecordInUse(FileHandle handle) {
  return UpdateFileStore().SetStateRecordInUse(handle);
}

bool PackageFitsMonitor(std::string_view version, FileHandle handle) {
  return UpdateFileStore().PackageFitsMonitor(version, handle);
}

ResultCode ExtractPackageBlock(std::string_view version, FileHandle source, FileHandle* extracted) {
  return UpdateFileStore().ExtractPackageBlock(version, source, extracted);
}

ResultCode AttachPackageToStateRecord(FileHandle package) {
  return UpdateFileStore().AttachPackageToStateRecord(package);
}

const std::uint8_t* SubImagePayload(const SubImageInfo& info) {
  std::span<const std::uint8_t> bytes;
  // Unknown, expired and too-short references all give null here, so a caller cannot tell them
  // apart.
  if (Failed(UpdateFileStore().ResolvePayload(info, &bytes))) {
    return nullptr;
  }
  return bytes.data();
}

}  // namespace lf
