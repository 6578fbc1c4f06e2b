// The process-wide update file store and its operations as free functions. The store is
// created on first use (with the cipher context) and lives until the program ends; it is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result_codes.h"
#include "updatefile/store_types.h"
#include "updatefile/update_objects.h"

namespace lf {

class CUpdateFileStore;

CUpdateFileStore& UpdateFileStore();

ResultCode LoadUpdateFile(const std::filesystem::path& path, FileHandle* handle);
ResultCode GetFileItem(int item, void* buffer, std::size_t size, FileHandle handle);
ResultCode SetFileItem(int item, const void* data, std::size_t size, FileHandle handle);
bool HasFileItem(int item, FileHandle handle);
ResultCode SaveUpdateFile(FileHandle handle, const std::filesystem::path& path);
void ReleaseUpdateFiles();
ResultCode CreateStateRecord(const CMonitorStateRecord& fields, FileHandle* handle);
ResultCode SetStateRecordInUse(FileHandle handle);
bool PackageFitsMonitor(std::string_view version, FileHandle handle);
ResultCode ExtractPackageBlock(std::string_view version, FileHandle source, FileHandle* extracted);
ResultCode AttachPackageToStateRecord(FileHandle package);

// The payload bytes of a sub-image item (info.size of them), or null when its reference no
// longer resolves: the sub-image was changed or the store released.
const std::uint8_t* SubImagePayload(const SubImageInfo& info);

}  // namespace lf
