/*
 * Moves the engine context's values to and from the items of its backup record. LoadBackupItems
 * reads text and number items in a fixed order and then the sub-image descriptors the record
 * holds. WriteBackupItem writes one numeric item back. StoreStage and StoreMonitorKind change a
 * context field, write its item and save the backup file. Numbers sit in 2- or 4-byte fields, low
 * byte first, and every call takes the record from context.backupRecord, so that must be set
 * first.
 */
#include "transfer/transfer_backup_items.h"

#include <array>
#include <cstring>

#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"

namespace lf {

namespace {

// A text item, read into a zeroed buffer of its size and taken up to its first NUL.
template <std::size_t N>
ResultCode ReadTextItem(FileHandle record, int item, std::string* text) {
  // One byte more than the item's size, all zero, so the string ends even when the item fills all
  // N bytes; for N = 17 the buffer has 18 bytes.
  std::array<char, N + 1> buffer{};
  const ResultCode code = GetFileItem(item, buffer.data(), N, record);
  if (code == kResultOk) {
    *text = buffer.data();
  }
  return code;
}

// A number item, read into a zeroed 4-byte field (low byte first).
template <typename T>
ResultCode ReadNumberItem(FileHandle record, int item, std::size_t size, T* value) {
  // Only size bytes are read, so for a 2-byte item the upper two bytes stay zero; bytes 0x34 0x12
  // yield 0x1234.
  std::array<std::uint8_t, 4> buffer{};
  const ResultCode code = GetFileItem(item, buffer.data(), size, record);
  if (code == kResultOk) {
    const std::uint32_t raw = std::uint32_t{buffer[0]} | (std::uint32_t{buffer[1]} << 8) |
                              (std::uint32_t{buffer[2]} << 16) | (std::uint32_t{buffer[3]} << 24);
    *value = static_cast<T>(raw);
  }
  return code;
}

// Splits value low byte first and passes only the first size bytes, so a 2-byte write drops every
// bit above 16.
ResultCode WriteNumberItem(FileHandle record, int item, std::uint32_t value, std::size_t size) {
  const std::array<std::uint8_t, 4> bytes = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return SetFileItem(item, bytes.data(), size, record);
}

}  // namespace

ResultCode LoadBackupItems(EngineContext& context) {
  const FileHandle record = context.backupRecord;
  // Each read runs only while all reads before it succeeded; after a failure the fields already
  // read keep their new values and the rest keep their old ones.
  ResultCode code = ReadTextItem<17>(record, kItemModel, &context.model);
  if (code == kResultOk)
    code = ReadTextItem<9>(record, kItemSerial, &context.serial);
  if (code == kResultOk)
    code = ReadTextItem<16>(record, kItemTargetVersion, &context.targetVersion);
  if (code == kResultOk)
    code = ReadTextItem<16>(record, kItemPreviousVersion, &context.previousVersion);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemStage, 4, &context.stage);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemMonitorKind, 4, &context.monitorKind);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemSettingB8, 4, &context.savedB8);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemSetting54, 4, &context.saved54);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemSetting45, 4, &context.saved45);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemSetting53, 4, &context.saved53);
  if (code == kResultOk)
    code = ReadNumberItem(record, kItemSetting22, 2, &context.saved22);
  if (code != kResultOk) {
    return code;
  }
  // Cleared first so no sub-image from an earlier load survives; a sub-image item that is missing
  // or fails to read is left out without failing the load.
  context.subImages.clear();
  // Ids 1 to 3 map to three consecutive items starting at kItemSubImage1.
  for (int id = 1; id <= 3; ++id) {
    SubImageInfo info{};
    if (HasFileItem(kItemSubImage1 + id - 1, record) &&
        GetFileItem(kItemSubImage1 + id - 1, &info, sizeof info, record) == kResultOk) {
      context.subImages[id] = info;
    }
  }
  return kResultOk;
}

ResultCode WriteBackupItem(EngineContext& context, int item) {
  const FileHandle record = context.backupRecord;
  switch (item) {
    case kItemMonitorKind:
      return WriteNumberItem(record, item, static_cast<std::uint32_t>(context.monitorKind), 4);
    case kItemStage:
      return WriteNumberItem(record, item, static_cast<std::uint32_t>(context.stage), 4);
    case kItemSettingB8:
      return WriteNumberItem(record, item, static_cast<std::uint32_t>(context.savedB8), 4);
    case kItemSetting54:
      return WriteNumberItem(record, item, static_cast<std::uint32_t>(context.saved54), 4);
    case kItemSetting45:
      return WriteNumberItem(record, item, static_cast<std::uint32_t>(context.saved45), 4);
    case kItemSetting53:
      return WriteNumberItem(record, item, static_cast<std::uint32_t>(context.saved53), 4);
    case kItemSetting22:
      return WriteNumberItem(record, item, context.saved22, 2);
    default:
      // Text items and any other item number cannot be written here.
      return kErrInvalid;
  }
}

ResultCode StoreStage(EngineContext& context, StageCode stage) {
  // The context field changes even when the write or save fails; the file is saved only after the
  // item write succeeded.
  context.stage = stage;
  const ResultCode code = WriteBackupItem(context, kItemStage);
  return code == kResultOk
             ? SaveBackupFile(context.backupRecord, UpdateFileStore(), context.executablePath)
             : code;
}

ResultCode StoreMonitorKind(EngineContext& context, std::int32_t kind) {
  context.monitorKind = kind;
  const ResultCode code = WriteBackupItem(context, kItemMonitorKind);
  return code == kResultOk
             ? SaveBackupFile(context.backupRecord, UpdateFileStore(), context.executablePath)
             : code;
}

}  // namespace lf
