// The update file store: owns every loaded update file, firmware package and the one
// monitor state record, and gives the rest of the tool their fields as numbered items.
// It is used by one thread at a time and has no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/incremental_container.h"
#include "updatefile/store_types.h"
#include "updatefile/update_objects.h"

namespace lf {

class CUpdateFileStore {
 public:
  // Creates the cipher context, so that the key schedule has run before the first file.
  CUpdateFileStore();
  CUpdateFileStore(const CUpdateFileStore&) = delete;
  CUpdateFileStore& operator=(const CUpdateFileStore&) = delete;

  // Decodes the file and adds its object. kErrInvalid for an empty path, a null handle
  // slot, an unknown kind or a broken layout; kErrBackupLoaded for a second state record;
  // the decoder's codes unchanged. Nothing enters the store on failure.
  ResultCode LoadUpdateFile(const std::filesystem::path& path, FileHandle* handle);
  // The same for a plaintext already in memory.
  ResultCode LoadPlaintext(std::span<const std::uint8_t> plain, FileHandle* handle);

  ResultCode GetFileItem(int item, void* buffer, std::size_t size, FileHandle handle);
  ResultCode SetFileItem(int item, const void* data, std::size_t size, FileHandle handle);
  bool HasFileItem(int item, FileHandle handle);
  ResultCode SaveUpdateFile(FileHandle handle, const std::filesystem::path& path);
  // The plaintext SaveUpdateFile would encode. kErrNotFound for an unknown handle.
  ResultCode SerialiseObject(FileHandle handle, std::vector<std::uint8_t>* plain);
  // The whole file of the state record, as SaveUpdateFile would write it, for a record that
  // is saved after every change: only the cipher blocks whose plaintext changed since the
  // last call are enciphered again. The bytes stay valid until the next call or the release
  // of the store. kErrNotFound when the handle is not the state record; kErrInvalid for a
  // record that cannot be laid out.
  ResultCode EncodeStateRecord(FileHandle handle, std::span<const std::uint8_t>* file);
  // Destroys every object; every handle and payload reference becomes invalid.
  void ReleaseUpdateFiles();

  // Whether a state record for the model may be created: kErrNotSupported for a model
  // that is not supported, kErrBackupLoaded when the store has one already.
  ResultCode CheckStateRecordSlot(std::string_view model) const;
  // Builds the state record from the header fields of `fields` (its block is ignored):
  // CheckStateRecordSlot's codes first, then kErrInvalid for fields the layout refuses.
  ResultCode CreateStateRecord(const CMonitorStateRecord& fields, FileHandle* handle);
  // Marks the state record that the update procedure works on; attaching needs it.
  ResultCode SetStateRecordInUse(FileHandle handle);

  // For a firmware package, the rules of package_rules.h (kErrChecksum with the broken rule
  // in `broken`, optional); any other object passes.
  ResultCode CheckPackageRules(FileHandle handle, std::string* broken = nullptr);

  bool PackageFitsMonitor(std::string_view version, FileHandle handle);
  // The keys of a package's firmware blocks (the monitor versions they are for), in order;
  // empty for any other object.
  std::vector<std::string> PackageBlockKeys(FileHandle handle);
  ResultCode ExtractPackageBlock(std::string_view version, FileHandle source,
                                 FileHandle* extracted);
  ResultCode AttachPackageToStateRecord(FileHandle package);

  // The payload bytes a SubImageInfo refers to. kErrNotFound when the reference is unknown,
  // released or replaced, or the info's size exceeds the bytes.
  ResultCode ResolvePayload(const SubImageInfo& info, std::span<const std::uint8_t>* bytes);
  // Copies caller bytes into the store and returns a reference to them for setting items
  // 13 to 15; valid until the store is released.
  ResultCode RegisterPayload(std::span<const std::uint8_t> bytes, std::uint32_t* location);

 private:
  // What a handle names; exactly one pointer is set when found.
  struct Found {
    CImageFile* image = nullptr;
    CUpdatePackage* package = nullptr;
    CMonitorStateRecord* record = nullptr;
    std::uint16_t kind = 0;
  };
  template <typename T>
  using Slot = std::pair<FileHandle, std::unique_ptr<T>>;

  Found Lookup(FileHandle handle);
  FileHandle NextHandle();
  FileHandle AddPackage(CUpdatePackage package);
  std::uint32_t PayloadReference(const PayloadBytes& payload);
  void RetirePayload(const std::vector<std::uint8_t>* bytes);
  SubImageInfo InfoOf(const CSubImage& image);
  ResultCode ApplyInfo(std::span<const std::uint8_t> data, CSubImage* image);

  std::vector<std::uint8_t> GetItemBytes(int item, const Found& found);
  ResultCode SetImageFileItem(int item, std::span<const std::uint8_t> data, CImageFile* file);
  ResultCode SetPackageItem(int item, std::span<const std::uint8_t> data, CUpdatePackage* package);
  ResultCode SetRecordItem(int item, std::span<const std::uint8_t> data,
                           CMonitorStateRecord* record);

  std::vector<Slot<CImageFile>> images_;
  std::vector<Slot<CUpdatePackage>> packages_;
  Slot<CMonitorStateRecord> record_;
  FileHandle recordInUse_{};
  CIncrementalContainer recordFile_;  // the record's file as last encoded
  std::uint64_t lastHandle_ = 0;

  // One reference per payload: reference -> bytes (weak, so it never keeps them alive) and
  // the bytes' address -> their reference.
  std::unordered_map<std::uint32_t, std::weak_ptr<const std::vector<std::uint8_t>>> payloads_;
  std::unordered_map<const std::vector<std::uint8_t>*, std::uint32_t> references_;
  std::vector<PayloadBytes> registered_;
  std::uint32_t lastPayloadReference_ = 0;
};

}  // namespace lf
