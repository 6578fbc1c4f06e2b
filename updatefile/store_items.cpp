// Reading and writing the numbered items of stored objects. An item is available for
// setting exactly when it is available for getting.
#include <cstring>

#include "base/byte_order.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/supported_models.h"
#include "updatefile/text_field.h"
#include "updatefile/update_file_store.h"

namespace lf {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A text item of a fixed size: the text, then zeros.
Bytes FixedText(std::string_view text, std::size_t size) {
  // Longer text is cut to size: "ABCDE" at size 4 gives ABCD with no NUL, and "AB" gives A, B, 0,
  // 0.
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), size));
  return bytes;
}

// A text item as long as its text.
Bytes WholeText(std::string_view text) {
  // No NUL is added, and an empty text gives no bytes.
  return Bytes(text.begin(), text.end());
}

Bytes Number(std::uint32_t value, std::size_t size) {
  // The value is stored as four little-endian bytes and then cut to size, so only its low bytes
  // survive: 0x12345 at size 2 gives 45 23.
  Bytes bytes(4);
  StoreLe32(bytes.data(), value);
  bytes.resize(size);
  return bytes;
}

// At most `width` bytes of the data, up to the first NUL.
std::string TextFrom(std::span<const std::uint8_t> data, std::size_t width) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()),
                              std::min(data.size(), width));
  // Reading stops at the first NUL, at the width, or at the end of the data.
  return std::string(CutAtNul(text));
}

// A little-endian number from at most `width` bytes of the data.
std::uint32_t NumberFrom(std::span<const std::uint8_t> data, std::size_t width) {
  std::uint8_t bytes[4] = {};
  // Missing high bytes stay zero and bytes past the width are ignored: data 01 00 00 01 read with
  // width 2 gives 1.
  std::memcpy(bytes, data.data(), std::min({data.size(), width, sizeof bytes}));
  return LoadLe32(bytes);
}

bool IsSubImageItem(int item) {
  return item >= kItemSubImage1 && item <= kItemSubImage3;
}

std::uint16_t SubImageIdOf(int item) {
  // Items 13, 14 and 15 give ids 1, 2 and 3.
  return static_cast<std::uint16_t>(item - kItemSubImage1 + 1);
}

CSubImage* SubImageIn(CFirmwareBlock* block, int item) {
  if (block == nullptr) {
    return nullptr;
  }
  const auto it = block->images.find(SubImageIdOf(item));
  return it == block->images.end() ? nullptr : &it->second;
}

CFirmwareBlock* FirstBlock(CUpdatePackage* package) {
  return package->blocks.empty() ? nullptr : &package->blocks.begin()->second;
}

// The sub-image behind items 13 to 15, when the object has it.
CSubImage* SubImageFor(int item, CImageFile* image, CUpdatePackage* package,
                       CMonitorStateRecord* record, std::uint16_t kind) {
  if (!IsSubImageItem(item)) {
    return nullptr;
  }
  if (image != nullptr) {
    // An image file holds one sub-image, so only the item that matches its id is available.
    return image->image.id == SubImageIdOf(item) ? &image->image : nullptr;
  }
  if (package != nullptr) {
    // Only a single-block package exposes sub-images, and it does so through its first block.
    return kind == kKindSingleBlockPackage ? SubImageIn(FirstBlock(package), item) : nullptr;
  }
  // With neither an image nor a package the object is a state record, and its sub-images are those
  // of its optional block.
  return record->block ? SubImageIn(&*record->block, item) : nullptr;
}

bool IsAvailable(int item, CImageFile* image, CUpdatePackage* package, CMonitorStateRecord* record,
                 std::uint16_t kind) {
  if (IsSubImageItem(item)) {
    return SubImageFor(item, image, package, record, kind) != nullptr;
  }
  if (image != nullptr) {
    // Image files offer items 0, 1, 2 and 12 only.
    return item == kItemKind || item == kItemModel || item == kItemText || item == kItemSubImageId;
  }
  if (package != nullptr) {
    // Packages always offer kind, model and target version, and offer the block key only for a
    // single-block package that has a block.
    return (item >= kItemKind && item <= kItemTargetVersion) ||
           (item == kItemBlockKey && kind == kKindSingleBlockPackage &&
            FirstBlock(package) != nullptr);
  }
  // State records offer items 0 to 11.
  return record != nullptr && item >= kItemKind && item <= kItemSetting22;
}

bool IsOnOff(std::uint32_t value) {
  return value <= 1;
}

Bytes ImageFileItem(int item, const CImageFile& file) {
  switch (item) {
    case kItemModel:
      return FixedText(file.model, kModelFieldWidth);
    case kItemText:
      return FixedText(file.text, kImageTextWidth);
    default:  // the sub-image id
      // After IsAvailable only item 12 reaches here, and the id goes out as two bytes.
      return Number(file.image.id, 2);
  }
}

// The model and target version are as long as their texts; the key fills its field.
Bytes PackageItem(int item, const CUpdatePackage& package) {
  switch (item) {
    case kItemModel:
      return WholeText(package.model);
    case kItemTargetVersion:
      return WholeText(package.targetVersion);
    default:  // the first block's key
      // The key is padded or cut to its whole field.
      return package.blocks.empty() ? Bytes{}
                                    : FixedText(package.blocks.begin()->second.key, kKeyFieldWidth);
  }
}

// The model item carries its NUL: one byte more than the field.
Bytes RecordItem(int item, const CMonitorStateRecord& r) {
  switch (item) {
    case kItemModel:
      return FixedText(r.model, kModelFieldWidth + 1);
    case kItemTargetVersion:
      return FixedText(r.targetVersion, kVersionFieldWidth);
    case kItemPreviousVersion:
      return FixedText(r.previousVersion, kVersionFieldWidth);
    case kItemSerial:
      return FixedText(r.serial, kSerialFieldWidth);
    case kItemMonitorKind:
      return Number(r.monitorKind, 1);
    case kItemStage:
      // The stage is stored in 16 bits but handed out as four bytes.
      return Number(r.stage, 4);
    case kItemSettingB8:
      return Number(r.settingB8, 1);
    case kItemSetting54:
      return Number(r.setting54, 1);
    case kItemSetting45:
      return Number(r.setting45, 1);
    case kItemSetting53:
      return Number(r.setting53, 1);
    default:  // saved setting 22
      return Number(r.setting22, 2);
  }
}

// These are the struct's 20 bytes as laid out in memory, in the process's own byte order.
Bytes InfoBytes(const SubImageInfo& info) {
  Bytes bytes(sizeof info);
  std::memcpy(bytes.data(), &info, sizeof info);
  return bytes;
}

}  // namespace

// The item's bytes; the item is available for the object.
Bytes CUpdateFileStore::GetItemBytes(int item, const Found& f) {
  // Sub-image items are tried first because any kind of object may carry them, and the kind item
  // is common to all objects.
  if (CSubImage* sub = SubImageFor(item, f.image, f.package, f.record, f.kind)) {
    return InfoBytes(InfoOf(*sub));
  }
  if (item == kItemKind) {
    return Number(f.kind, 2);
  }
  if (f.image != nullptr) {
    return ImageFileItem(item, *f.image);
  }
  if (f.package != nullptr) {
    return PackageItem(item, *f.package);
  }
  return RecordItem(item, *f.record);
}

bool CUpdateFileStore::HasFileItem(int item, FileHandle handle) {
  const Found f = Lookup(handle);
  // Kind 0 means the handle named no object.
  return f.kind != 0 && IsAvailable(item, f.image, f.package, f.record, f.kind);
}

ResultCode CUpdateFileStore::GetFileItem(int item, void* buffer, std::size_t size,
                                         FileHandle handle) {
  if (buffer == nullptr) {
    return kErrInvalid;
  }
  const Found f = Lookup(handle);
  if (f.kind == 0) {
    return kErrNotFound;
  }
  if (!IsAvailable(item, f.image, f.package, f.record, f.kind)) {
    return kErrItemUnavailable;
  }
  const Bytes bytes = GetItemBytes(item, f);
  // The buffer must hold the whole item, for example 20 bytes for items 13 to 15; in a larger
  // buffer the bytes past the item stay as they were.
  if (size < bytes.size()) {
    return kErrBufferTooSmall;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  return kResultOk;
}

ResultCode CUpdateFileStore::SetFileItem(int item, const void* data, std::size_t size,
                                         FileHandle handle) {
  if (data == nullptr) {
    return kErrInvalid;
  }
  const Found f = Lookup(handle);
  if (f.kind == 0) {
    return kErrNotFound;
  }
  if (!IsAvailable(item, f.image, f.package, f.record, f.kind)) {
    return kErrItemUnavailable;
  }
  // The size is not checked here. Each setter reads at most what it needs, and either treats
  // missing bytes as zeros or refuses the data.
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), size);
  if (item == kItemKind) {
    return kResultOk;  // the kind is what the object is; it cannot be changed
  }
  if (CSubImage* sub = SubImageFor(item, f.image, f.package, f.record, f.kind)) {
    return ApplyInfo(bytes, sub);
  }
  if (f.image != nullptr) {
    return SetImageFileItem(item, bytes, f.image);
  }
  if (f.package != nullptr) {
    return SetPackageItem(item, bytes, f.package);
  }
  return SetRecordItem(item, bytes, f.record);
}

ResultCode CUpdateFileStore::ApplyInfo(std::span<const std::uint8_t> data, CSubImage* image) {
  SubImageInfo info;
  // At least 20 bytes are needed, and any extra bytes are ignored.
  if (data.size() < sizeof info) {
    return kErrInvalid;
  }
  std::memcpy(&info, data.data(), sizeof info);
  std::span<const std::uint8_t> payload;
  // The duration must fit the 16-bit field, the size must be nonzero, and the location must
  // resolve to payload bytes. Any failure returns before the sub-image is touched.
  if (info.duration > 0xFFFF || info.size == 0 || Failed(ResolvePayload(info, &payload))) {
    return kErrInvalid;
  }
  image->duration = static_cast<std::uint16_t>(info.duration);
  image->start = info.start;
  image->end = info.end;
  // The old payload's address is taken before the swap. CopyPayload runs before the assignment
  // drops the old payload, so an info that names this sub-image's current payload still copies
  // live bytes.
  const std::vector<std::uint8_t>* replaced = image->payload.get();
  image->payload = CopyPayload(payload);
  RetirePayload(replaced);
  return kResultOk;
}

ResultCode CUpdateFileStore::SetImageFileItem(int item, std::span<const std::uint8_t> data,
                                              CImageFile* file) {
  switch (item) {
    case kItemModel:
      file->model = TextFrom(data, kModelFieldWidth);
      break;
    case kItemText:
      file->text = TextFrom(data, kImageTextWidth);
      break;
    default: {
      // Only ids 1 to 3 are taken. For example, 02 00 sets id 2, after which item 14 is the one
      // available for this file.
      const std::uint32_t id = NumberFrom(data, 2);
      if (id < 1 || id > 3) {
        return kErrInvalid;
      }
      file->image.id = static_cast<std::uint16_t>(id);
    }
  }
  return kResultOk;
}

ResultCode CUpdateFileStore::SetPackageItem(int item, std::span<const std::uint8_t> data,
                                            CUpdatePackage* package) {
  switch (item) {
    case kItemModel:
      package->model = TextFrom(data, kModelFieldWidth);
      break;
    case kItemTargetVersion:
      package->targetVersion = TextFrom(data, kVersionFieldWidth);
      break;
    default:
      // The first block's key is set, cut at its first NUL or its field width.
      if (CFirmwareBlock* block = FirstBlock(package); block != nullptr) {
        block->key = TextFrom(data, kKeyFieldWidth);
      }
  }
  return kResultOk;
}

// The record is what survives a power cut: a value its file could not be read back with
// is refused here rather than written out.
ResultCode CUpdateFileStore::SetRecordItem(int item, std::span<const std::uint8_t> data,
                                           CMonitorStateRecord* r) {
  // Setting 22 reads two bytes and the other items read four, so a stage of 64 00 01 00 (65636) is
  // refused rather than cut to 100.
  const std::uint32_t number = NumberFrom(data, item == kItemSetting22 ? 2 : 4);
  const std::uint8_t firstByte = data.empty() ? std::uint8_t{0} : data[0];
  switch (item) {
    case kItemModel: {
      std::string model = TextFrom(data, kModelFieldWidth);
      if (!IsSupportedModel(model)) {
        return kErrInvalid;
      }
      r->model = std::move(model);
      break;
    }
    case kItemTargetVersion:
      // Versions and the serial are stored without checks, cut at their width or first NUL.
      r->targetVersion = TextFrom(data, kVersionFieldWidth);
      break;
    case kItemPreviousVersion:
      r->previousVersion = TextFrom(data, kVersionFieldWidth);
      break;
    case kItemSerial:
      r->serial = TextFrom(data, kSerialFieldWidth);
      break;
    case kItemMonitorKind:
      r->monitorKind = firstByte;
      break;
    case kItemStage:
      if (!IsValidStageCode(number)) {
        return kErrInvalid;
      }
      r->stage = static_cast<std::uint16_t>(number);
      break;
    case kItemSettingB8:
      // Setting B8 is checked on four bytes, so 00 01 is refused, while settings 54, 45 and 53
      // look only at their first byte.
      if (!IsOnOff(number)) {
        return kErrInvalid;
      }
      r->settingB8 = static_cast<std::uint8_t>(number);
      break;
    case kItemSetting22:
      r->setting22 = static_cast<std::uint16_t>(number);
      break;
    default: {  // settings 54, 45 and 53 take their first byte
      if (!IsOnOff(firstByte)) {
        return kErrInvalid;
      }
      std::uint8_t* setting = item == kItemSetting54   ? &r->setting54
                              : item == kItemSetting45 ? &r->setting45
                                                       : &r->setting53;
      *setting = firstByte;
    }
  }
  return kResultOk;
}

}  // namespace lf
