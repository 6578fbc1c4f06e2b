// Any plaintext through the store's loading path, then every item of whatever loaded and
// the package operations, with a version text taken from the input's first bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "updatefile/update_file_store.h"

namespace {

void ReadEveryItem(lf::CUpdateFileStore& store, lf::FileHandle handle) {
  std::array<std::uint8_t, 64> buffer{};
  for (int item = -1; item <= 16; ++item) {
    const bool available = store.HasFileItem(item, handle);
    const lf::ResultCode code = store.GetFileItem(item, buffer.data(), buffer.size(), handle);
    if (available != lf::Succeeded(code)) {
      std::abort();  // HasFileItem and GetFileItem disagree
    }
    if (lf::Succeeded(code) && item >= lf::kItemSubImage1 && item <= lf::kItemSubImage3) {
      lf::SubImageInfo info;
      std::memcpy(&info, buffer.data(), sizeof info);
      std::span<const std::uint8_t> payload;
      if (lf::Failed(store.ResolvePayload(info, &payload)) || payload.size() != info.size) {
        std::abort();  // a fresh reference must resolve to the whole payload
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lf::CUpdateFileStore store;
  store.ReleaseUpdateFiles();
  lf::FileHandle handle{};
  if (lf::Failed(store.LoadPlaintext(std::span(data, size), &handle))) {
    return 0;
  }
  ReadEveryItem(store, handle);
  const std::string version(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 15));
  store.PackageFitsMonitor(version, handle);
  lf::FileHandle extracted{};
  if (lf::Succeeded(store.ExtractPackageBlock(version, handle, &extracted))) {
    ReadEveryItem(store, extracted);
  }
  lf::CMonitorStateRecord fields;
  fields.model = "KT301A";
  lf::FileHandle record{};
  if (lf::Succeeded(store.CreateStateRecord(fields, &record))) {
    store.SetStateRecordInUse(record);
    store.AttachPackageToStateRecord(handle);
    ReadEveryItem(store, record);
  }
  return 0;
}
