/*
 * Keeps every object the tool loads or creates, each under a handle from one ever-growing counter,
 * and finds it again through Lookup. Loading decodes a file, parses the plaintext into one of
 * three object kinds and files it in that kind's slot; saving and the record's incremental
 * encoding go back through Lookup. Sub-image payloads are numbered through two maps kept in step,
 * one by reference and one by the bytes' address, which hold the bytes only weakly.
 * ReleaseUpdateFiles empties objects and maps but leaves both counters, so no handle or reference
 * is issued twice.
 */
#include "updatefile/update_file_store.h"

#include <algorithm>
#include <limits>

#include "updatefile/container.h"
#include "updatefile/file_cipher.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/package_rules.h"
#include "updatefile/supported_models.h"
#include "updatefile/text_field.h"
#include "updatefile/update_object.h"

namespace lf {

namespace {

// Cuts to at most `width` bytes, then at the first NUL: "KT301A" followed by NUL padding becomes
// "KT301A", and a 12-byte serial with width 9 keeps its first 9 bytes.
std::string FieldText(std::string_view text, std::size_t width) {
  return std::string(CutAtNul(text.substr(0, std::min(text.size(), width))));
}

}  // namespace

CUpdateFileStore::CUpdateFileStore() {
  FileCipher();
}

FileHandle CUpdateFileStore::NextHandle() {
  return FileHandle{++lastHandle_};
}

FileHandle CUpdateFileStore::AddPackage(CUpdatePackage package) {
  const FileHandle handle = NextHandle();
  // Heap ownership keeps the object's address fixed while the vector grows, so pointers handed out
  // by Lookup survive later additions.
  packages_.emplace_back(handle, std::make_unique<CUpdatePackage>(std::move(package)));
  return handle;
}

CUpdateFileStore::Found CUpdateFileStore::Lookup(FileHandle handle) {
  Found found;
  if (handle == FileHandle{}) {
    return found;
  }
  for (auto& [h, image] : images_) {
    if (h == handle) {
      found.image = image.get();
      found.kind = kKindImageFile;
      return found;
    }
  }
  // The record's handle is compared only while a record is held, since the slot stays empty until
  // one is loaded or created.
  if (record_.second && record_.first == handle) {
    found.record = record_.second.get();
    found.kind = kKindStateRecord;
    return found;
  }
  for (auto& [h, package] : packages_) {
    if (h == handle) {
      found.package = package.get();
      // The kind comes from the current block count, not from the file: 0 or 1 blocks give 16, two
      // or more give 32.
      found.kind = package->Kind();
      return found;
    }
  }
  return found;
}

ResultCode CUpdateFileStore::LoadUpdateFile(const std::filesystem::path& path, FileHandle* handle) {
  if (path.empty() || handle == nullptr) {
    return kErrInvalid;
  }
  std::vector<std::uint8_t> plain;
  const ResultCode code = DecodeFile(path, &plain);
  return Failed(code) ? code : LoadPlaintext(plain, handle);
}

ResultCode CUpdateFileStore::LoadPlaintext(std::span<const std::uint8_t> plain,
                                           FileHandle* handle) {
  if (handle == nullptr) {
    return kErrInvalid;
  }
  // A second state record is refused before parsing, so the record already held and its handle
  // stay untouched.
  if (PlaintextKind(plain) == kKindStateRecord && record_.second) {
    return kErrBackupLoaded;
  }
  UpdateObject object;
  // Every parse failure becomes kErrInvalid; the parser's own code is dropped.
  if (Failed(ParseUpdateObject(plain, &object))) {
    return kErrInvalid;
  }
  // Taken only after a successful parse, so a failed load uses up no handle.
  const FileHandle added = NextHandle();
  if (auto* image = std::get_if<CImageFile>(&object)) {
    images_.emplace_back(added, std::make_unique<CImageFile>(std::move(*image)));
  } else if (auto* package = std::get_if<CUpdatePackage>(&object)) {
    packages_.emplace_back(added, std::make_unique<CUpdatePackage>(std::move(*package)));
  } else {
    // Reached only for a state record, the one alternative left, so std::get cannot throw.
    record_ = {added, std::make_unique<CMonitorStateRecord>(
                          std::move(std::get<CMonitorStateRecord>(object)))};
  }
  *handle = added;
  return kResultOk;
}

ResultCode CUpdateFileStore::SerialiseObject(FileHandle handle, std::vector<std::uint8_t>* plain) {
  const Found found = Lookup(handle);
  if (found.image != nullptr) {
    return SerialiseImageFile(*found.image, plain);
  }
  if (found.package != nullptr) {
    return SerialisePackage(*found.package, plain);
  }
  if (found.record != nullptr) {
    return SerialiseStateRecord(*found.record, plain);
  }
  return kErrNotFound;
}

ResultCode CUpdateFileStore::EncodeStateRecord(FileHandle handle,
                                               std::span<const std::uint8_t>* file) {
  if (file == nullptr) {
    return kErrInvalid;
  }
  const Found found = Lookup(handle);
  if (found.record == nullptr) {
    return kErrNotFound;
  }
  PlainPieces pieces;
  // The record is split into pieces for recordFile_ to compare with its previous encoding; on any
  // failure *file is left as it was.
  if (Failed(StateRecordPieces(*found.record, &pieces))) {
    return kErrInvalid;
  }
  const ResultCode code = recordFile_.Encode(pieces);
  if (Succeeded(code)) {
    *file = recordFile_.File();
  }
  return code;
}

ResultCode CUpdateFileStore::SaveUpdateFile(FileHandle handle, const std::filesystem::path& path) {
  if (path.empty()) {
    return kErrInvalid;
  }
  std::vector<std::uint8_t> plain;
  const ResultCode code = SerialiseObject(handle, &plain);
  return Failed(code) ? code : EncodeFile(plain, path);
}

void CUpdateFileStore::ReleaseUpdateFiles() {
  images_.clear();
  packages_.clear();
  record_ = {};
  recordInUse_ = FileHandle{};
  recordFile_.Clear();
  payloads_.clear();
  references_.clear();
  registered_.clear();
}

ResultCode CUpdateFileStore::CheckPackageRules(FileHandle handle, std::string* broken) {
  const Found found = Lookup(handle);
  return found.package != nullptr ? lf::CheckPackageRules(*found.package, broken) : kResultOk;
}

ResultCode CUpdateFileStore::CheckStateRecordSlot(std::string_view model) const {
  // Cutting at the NUL lets a padded fixed-width field pass; support is tested first, so an
  // unsupported model reports kErrNotSupported even while a record is held.
  if (!IsSupportedModel(CutAtNul(model))) {
    return kErrNotSupported;
  }
  return record_.second ? kErrBackupLoaded : kResultOk;
}

ResultCode CUpdateFileStore::CreateStateRecord(const CMonitorStateRecord& fields,
                                               FileHandle* handle) {
  if (handle == nullptr) {
    return kErrInvalid;
  }
  const ResultCode slot = CheckStateRecordSlot(fields.model);
  if (Failed(slot)) {
    return slot;
  }
  auto record = std::make_unique<CMonitorStateRecord>(fields);
  // The block of `fields` is dropped, so a created record never starts with a firmware block.
  record->block.reset();
  record->model = FieldText(fields.model, kModelFieldWidth);
  record->serial = FieldText(fields.serial, kSerialFieldWidth);
  record->targetVersion = FieldText(fields.targetVersion, kVersionFieldWidth);
  record->previousVersion = FieldText(fields.previousVersion, kVersionFieldWidth);
  if (!StateRecordIsValid(*record)) {
    return kErrInvalid;
  }
  record_ = {NextHandle(), std::move(record)};
  *handle = record_.first;
  return kResultOk;
}

ResultCode CUpdateFileStore::SetStateRecordInUse(FileHandle handle) {
  if (!record_.second || record_.first != handle) {
    return kErrNotFound;
  }
  recordInUse_ = handle;
  return kResultOk;
}

// The payload's reference, issued the first time it is handed out. References are never
// reused, so one that outlived its payload cannot name a later one; once all 2^32 - 1 are
// spent, payloads get location 0 (no payload) instead.
std::uint32_t CUpdateFileStore::PayloadReference(const PayloadBytes& payload) {
  RetirePayload(payload.get());  // an earlier payload freed at the same address
  if (const auto known = references_.find(payload.get()); known != references_.end()) {
    return known->second;
  }
  // The counter is incremented before use, so 0 is never issued and can mean no payload.
  if (lastPayloadReference_ == std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  ++lastPayloadReference_;
  // Both maps are filled and emptied together, which RetirePayload relies on when it calls at().
  references_.emplace(payload.get(), lastPayloadReference_);
  payloads_.emplace(lastPayloadReference_, payload);
  return lastPayloadReference_;
}

// Forgets the reference of the bytes at this address once no object holds them any more.
void CUpdateFileStore::RetirePayload(const std::vector<std::uint8_t>* bytes) {
  const auto known = references_.find(bytes);
  // An expired entry means the old bytes died and new ones now sit at the same address; the stale
  // pair is dropped so the new bytes get a fresh reference.
  if (known != references_.end() && payloads_.at(known->second).expired()) {
    payloads_.erase(known->second);
    references_.erase(known);
  }
}

ResultCode CUpdateFileStore::ResolvePayload(const SubImageInfo& info,
                                            std::span<const std::uint8_t>* bytes) {
  if (bytes == nullptr) {
    return kErrInvalid;
  }
  const auto it = payloads_.find(info.location);
  // lock() gives null once no object owns the bytes, for example after a sub-image's payload was
  // replaced.
  const PayloadBytes payload = it == payloads_.end() ? nullptr : it->second.lock();
  if (!payload || info.size > payload->size()) {
    return kErrNotFound;
  }
  *bytes = std::span(payload->data(), info.size);
  return kResultOk;
}

ResultCode CUpdateFileStore::RegisterPayload(std::span<const std::uint8_t> bytes,
                                             std::uint32_t* location) {
  if (location == nullptr || bytes.empty()) {
    return kErrInvalid;
  }
  // registered_ owns the copy, which keeps its weak entry alive until the store is released.
  registered_.push_back(CopyPayload(bytes));
  *location = PayloadReference(registered_.back());
  return kResultOk;
}

SubImageInfo CUpdateFileStore::InfoOf(const CSubImage& image) {
  SubImageInfo info;
  info.duration = image.duration;
  info.start = image.start;
  info.end = image.end;
  // No payload gives location 0 and size 0; a payload seen before keeps its earlier reference.
  info.location = image.payload ? PayloadReference(image.payload) : 0;
  info.size = image.PayloadSize();
  return info;
}

}  // namespace lf
