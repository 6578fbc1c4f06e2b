// The package operations of the file check and the update: whether a package fits a
// monitor, extracting the fitting block, and attaching a package to the state record.
#include "updatefile/block_search.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/text_field.h"
#include "updatefile/update_file_store.h"

namespace lf {

namespace {

// Adds an independent copy of a sub-image to a block.
ResultCode AddSubImageCopy(const CSubImage& image, CFirmwareBlock* block) {
  if (image.id < 1 || image.id > 3 || !image.payload) {
    return kErrInvalid;
  }
  if (block->images.contains(image.id)) {
    return kErrDuplicateSubImage;
  }
  CSubImage copy = image;
  copy.payload = CopyPayload(*image.payload);
  block->images.emplace(copy.id, std::move(copy));
  return kResultOk;
}

// The payload bytes a record's block holds.
std::vector<const std::vector<std::uint8_t>*> PayloadsOf(
    const std::optional<CFirmwareBlock>& block) {
  std::vector<const std::vector<std::uint8_t>*> payloads;
  if (block) {
    for (const auto& [id, image] : block->images) {
      payloads.push_back(image.payload.get());
    }
  }
  return payloads;
}

// A block of its own, as its file would read back: the key as its whole field. The payloads
// are shared, not copied: they never change in place, and replacing one in either block
// leaves the other alone.
ResultCode CopyBlock(const CFirmwareBlock& block, CFirmwareBlock* copy) {
  PlainPieces layout;
  if (Failed(FirmwareBlockPieces(block, &layout))) {
    return kErrInvalid;  // a block its file could not hold
  }
  *copy = block;
  copy->key.resize(kKeyFieldWidth, '\0');
  return kResultOk;
}

}  // namespace

bool CUpdateFileStore::PackageFitsMonitor(std::string_view version, FileHandle handle) {
  const Found found = Lookup(handle);
  return found.package != nullptr && found.kind == kKindSingleBlockPackage &&
         FindFittingBlockKey(version, *found.package).has_value();
}

std::vector<std::string> CUpdateFileStore::PackageBlockKeys(FileHandle handle) {
  std::vector<std::string> keys;
  const Found found = Lookup(handle);
  if (found.package != nullptr) {
    for (const auto& [key, block] : found.package->blocks) {
      keys.emplace_back(CutAtNul(key));
    }
  }
  return keys;
}

ResultCode CUpdateFileStore::ExtractPackageBlock(std::string_view version, FileHandle source,
                                                 FileHandle* extracted) {
  if (extracted == nullptr) {
    return kErrInvalid;
  }
  const Found found = Lookup(source);
  if (found.kind == 0) {
    return kErrNotFound;
  }
  if (found.package == nullptr || found.kind != kKindMultiBlockPackage) {
    return kErrWrongKind;
  }
  const std::optional<std::string> candidate = FindFittingBlockKey(version, *found.package);
  if (!candidate) {
    return kErrNoFittingBlock;
  }
  CUpdatePackage package;
  package.model = std::string(CutAtNul(found.package->model));
  package.targetVersion = std::string(CutAtNul(found.package->targetVersion));
  if (!PackageIsValid(package)) {
    return kErrInvalid;
  }
  std::string key = *candidate;
  key.resize(kKeyFieldWidth, '\0');
  const auto sourceBlock = found.package->blocks.find(key);
  if (sourceBlock != found.package->blocks.end()) {
    for (const auto& [id, image] : sourceBlock->second.images) {
      CFirmwareBlock& block = package.blocks[key];
      block.key = key;
      if (ResultCode code = AddSubImageCopy(image, &block); Failed(code)) {
        return code;
      }
    }
  }
  if (package.blocks.empty()) {
    return kErrFailed;  // no sub-image was copied
  }
  *extracted = AddPackage(std::move(package));
  return kResultOk;
}

ResultCode CUpdateFileStore::AttachPackageToStateRecord(FileHandle handle) {
  const Found found = Lookup(handle);
  if (found.kind == 0) {
    return kErrNotFound;
  }
  if (found.package == nullptr || found.kind != kKindSingleBlockPackage) {
    return kErrWrongKind;
  }
  CMonitorStateRecord* record = record_.second.get();
  if (record == nullptr || record_.first != recordInUse_) {
    return kErrInvalid;
  }
  if (CutAtNul(found.package->model) != CutAtNul(record->model)) {
    return kErrModelMismatch;
  }
  if (found.package->blocks.empty()) {
    record->targetVersion = found.package->targetVersion;
    return kErrInvalid;
  }
  CFirmwareBlock copy;
  if (ResultCode code = CopyBlock(found.package->blocks.begin()->second, &copy); Failed(code)) {
    return code;
  }
  record->targetVersion = found.package->targetVersion;
  const auto replaced = PayloadsOf(record->block);
  record->block = std::move(copy);
  for (const std::vector<std::uint8_t>* bytes : replaced) {
    RetirePayload(bytes);
  }
  return kResultOk;
}

}  // namespace lf
