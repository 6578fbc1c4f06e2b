/*
 * Reads and writes the monitor state record: a fixed header at the offsets below, optionally
 * followed by one firmware block. ParseStateRecord decodes the header into a local record,
 * validates it, then parses any trailing bytes as the block. It moves the result into *record only
 * on success, so a failure leaves the caller's record unchanged. StateRecordPieces writes the
 * header as one piece and appends the block's pieces, and SerialiseStateRecord joins them.
 */
#include <algorithm>

#include "base/byte_order.h"
#include "updatefile/layouts.h"
#include "updatefile/supported_models.h"
#include "updatefile/text_field.h"

namespace lf {

namespace {

constexpr std::size_t kKindAt = 0x00;
constexpr std::size_t kMonitorKindAt = 0x02;
constexpr std::size_t kModelAt = 0x03;
constexpr std::size_t kSerialAt = 0x14;
constexpr std::size_t kStageAt = 0x1D;
constexpr std::size_t kTargetAt = 0x1F;
constexpr std::size_t kPreviousAt = 0x2F;
constexpr std::size_t kSettingB8At = 0x3F;
constexpr std::size_t kSetting54At = 0x40;
constexpr std::size_t kSetting45At = 0x41;
constexpr std::size_t kSetting53At = 0x42;
constexpr std::size_t kSetting22At = 0x43;

bool IsOnOff(std::uint8_t value) {
  return value <= 1;
}

}  // namespace

bool IsValidStageCode(std::uint32_t stage) {
  // Only these seven stage codes are accepted; 250 or 0 fail.
  constexpr std::uint32_t kStages[] = {100, 200, 300, 400, 500, 600, 1000};
  return std::find(std::begin(kStages), std::end(kStages), stage) != std::end(kStages);
}

bool StateRecordIsValid(const CMonitorStateRecord& r) {
  // Model, stage and the four one-byte on/off settings are checked; setting 22, the monitor kind,
  // the serial and the versions are not.
  return IsSupportedModel(r.model) && IsValidStageCode(r.stage) && IsOnOff(r.settingB8) &&
         IsOnOff(r.setting54) && IsOnOff(r.setting45) && IsOnOff(r.setting53);
}

ResultCode ParseStateRecord(std::span<const std::uint8_t> plain, CMonitorStateRecord* record) {
  if (plain.size() < kStateRecordHeaderSize) {
    return kErrInvalid;
  }
  const std::uint8_t* h = plain.data();
  CMonitorStateRecord r;
  // The kind word at offset 0 is not read here, only the fields after it.
  r.monitorKind = h[kMonitorKindAt];
  r.model = ReadTextField(h + kModelAt, kModelFieldWidth);
  r.serial = ReadTextField(h + kSerialAt, kSerialFieldWidth);
  r.stage = LoadLe16(h + kStageAt);
  r.targetVersion = ReadTextField(h + kTargetAt, kVersionFieldWidth);
  r.previousVersion = ReadTextField(h + kPreviousAt, kVersionFieldWidth);
  r.settingB8 = h[kSettingB8At];
  r.setting54 = h[kSetting54At];
  r.setting45 = h[kSetting45At];
  r.setting53 = h[kSetting53At];
  r.setting22 = LoadLe16(h + kSetting22At);
  if (!StateRecordIsValid(r)) {
    return kErrInvalid;
  }
  // Bytes beyond the header must form a whole firmware block; a header alone is a record without a
  // block.
  if (plain.size() > kStateRecordHeaderSize) {
    CFirmwareBlock block;
    if (Failed(ParseFirmwareBlock(plain.subspan(kStateRecordHeaderSize), &block))) {
      return kErrInvalid;
    }
    r.block = std::move(block);
  }
  *record = std::move(r);
  return kResultOk;
}

ResultCode StateRecordPieces(const CMonitorStateRecord& r, PlainPieces* out) {
  // The header starts zeroed, so any byte no field writes stays zero.
  PlainPiece header{std::vector<std::uint8_t>(kStateRecordHeaderSize, 0), nullptr};
  std::uint8_t* h = header.bytes.data();
  StoreLe16(h + kKindAt, kKindStateRecord);
  h[kMonitorKindAt] = r.monitorKind;
  WriteTextField(h + kModelAt, kModelFieldWidth, r.model);
  WriteTextField(h + kSerialAt, kSerialFieldWidth, r.serial);
  StoreLe16(h + kStageAt, r.stage);
  WriteTextField(h + kTargetAt, kVersionFieldWidth, r.targetVersion);
  WriteTextField(h + kPreviousAt, kVersionFieldWidth, r.previousVersion);
  h[kSettingB8At] = r.settingB8;
  h[kSetting54At] = r.setting54;
  h[kSetting45At] = r.setting45;
  h[kSetting53At] = r.setting53;
  StoreLe16(h + kSetting22At, r.setting22);
  out->push_back(std::move(header));
  // With no block the record is the header alone; a block whose pieces fail makes the whole record
  // kErrInvalid.
  return r.block && Failed(FirmwareBlockPieces(*r.block, out)) ? kErrInvalid : kResultOk;
}

ResultCode SerialiseStateRecord(const CMonitorStateRecord& r, std::vector<std::uint8_t>* out) {
  // out is cleared first, so a failed record leaves it empty.
  out->clear();
  PlainPieces pieces;
  if (Failed(StateRecordPieces(r, &pieces))) {
    return kErrInvalid;
  }
  JoinPieces(pieces, out);
  return kResultOk;
}

}  // namespace lf
