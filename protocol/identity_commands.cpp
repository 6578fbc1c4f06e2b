/*
 * Reads what a monitor says about itself. The identity array and the status word come from their
 * own pages. The version words come either from the block channel's version block or from the
 * identity page's version array, as HasBlockChannel chooses. ReadVersionWords and ReadVersionWordC
 * both check IsReady after reading, and ReadVersionWords also reads the identity to correct word B
 * for one model.
 */
#include "protocol/identity_commands.h"

#include <vector>

#include "base/byte_order.h"
#include "protocol/block_channel.h"
#include "protocol/monitor_usages.h"
#include "protocol/presence_commands.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

constexpr std::uint32_t kSerialBytes = 8;
constexpr std::uint32_t kStatusBusy = 0x100;
constexpr std::uint16_t kVersionSubRecordAB = 0;
constexpr std::uint16_t kVersionSubRecordC = 5;

// One model is always reported with B = 10000 when its A word is 10001.
constexpr std::string_view kQuirkModel = "KT303A";
constexpr std::uint16_t kQuirkWordA = 10001;
constexpr std::uint16_t kQuirkWordB = 10000;

// The version words sit at offsets 0 (A) and 4 (B) of the block window.
static_assert(kBlockWindowBytes >= 6);

// Reads a full 128-byte window of sub-record 0; any failure becomes kErrNoResponse and leaves a
// and b untouched.
ResultCode ReadWordsFromBlock(CHidDevice* device, std::uint16_t* a, std::uint16_t* b) {
  std::vector<std::uint8_t> block(kBlockWindowBytes);
  const ResultCode code =
      ReadBlock(device, kBlockVersion, kVersionSubRecordAB, block.data(), kBlockWindowBytes);
  if (Failed(code)) {
    return kErrNoResponse;
  }
  *a = LoadLe16(&block[0]);
  *b = LoadLe16(&block[4]);
  return kResultOk;
}

// The array length comes from the monitor, and a word is taken only when the array reaches it. A
// 4-byte array sets a but leaves b as the caller set it, and a 1-byte array sets neither.
ResultCode ReadWordsFromArray(CHidDevice* device, std::uint16_t* a, std::uint16_t* b) {
  std::int32_t length = 0;
  if (Failed(QueryByteLength(device, usage::kPageIdentity, usage::kVersionArray, &length))) {
    return kErrNoResponse;
  }
  const auto size = static_cast<std::uint32_t>(length);
  std::vector<std::uint8_t> array(size);
  if (Failed(ReadArray(device, usage::kPageIdentity, usage::kVersionArray, array.data(), size))) {
    return kErrNoResponse;
  }
  if (size > 1) {
    *a = LoadLe16(&array[0]);
  }
  if (size > 5) {
    *b = LoadLe16(&array[4]);
  }
  return kResultOk;
}

}  // namespace

ResultCode ReadIdentity(CHidDevice* device, std::string* serial, std::string* model) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (serial == nullptr || model == nullptr) {
    return kErrInvalid;
  }
  std::int32_t length = 0;
  const ResultCode query = QueryByteLength(device, usage::kPageIdentity, usage::kIdentity, &length);
  // A missing identity usage is not an error here; the read goes on with the length the query
  // left.
  if (Failed(query) && query != kErrNotFound) {
    return kErrNoResponse;
  }
  const auto size = static_cast<std::uint32_t>(length);
  // One zero byte beyond the array, so that the model name always ends.
  std::vector<std::uint8_t> buffer(size + 1u, 0);
  if (Failed(ReadArray(device, usage::kPageIdentity, usage::kIdentity, buffer.data(), size))) {
    return kErrNoResponse;
  }
  // An identity of exactly 8 bytes gives the serial and an empty model, because buffer[8] is the
  // added zero and the scan stops at once.
  if (size < kSerialBytes) {
    return kResultOk;
  }
  std::size_t end = kSerialBytes;
  while (buffer[end] != 0 && buffer[end] != ' ') {
    ++end;
  }
  serial->assign(buffer.begin(), buffer.begin() + kSerialBytes);
  model->assign(buffer.begin() + kSerialBytes, buffer.begin() + static_cast<std::ptrdiff_t>(end));
  return kResultOk;
}

bool IsReady(CHidDevice* device) {
  std::uint32_t status = 0;
  if (device == nullptr || Failed(ReadValue(device, usage::kPageStatus, usage::kStatus, &status))) {
    return false;
  }
  return (status & kStatusBusy) == 0;
}

ResultCode ReadVersionWords(CHidDevice* device, std::uint16_t* a, std::uint16_t* b) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (a == nullptr || b == nullptr) {
    return kErrInvalid;
  }
  *a = 0;
  *b = 0;
  const ResultCode code =
      HasBlockChannel(device) ? ReadWordsFromBlock(device, a, b) : ReadWordsFromArray(device, a, b);
  if (Failed(code) || !IsReady(device)) {
    return kErrNoResponse;
  }
  std::string serial;
  std::string model;
  // The result is not checked. On failure the model stays empty, so the quirk below cannot apply.
  ReadIdentity(device, &serial, &model);
  if (model == kQuirkModel && *a == kQuirkWordA) {
    *b = kQuirkWordB;
  }
  return kResultOk;
}

ResultCode ReadVersionWordC(CHidDevice* device, std::uint16_t* c) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (c == nullptr) {
    return kErrInvalid;
  }
  *c = 0;
  if (!HasBlockChannel(device)) {
    return kErrMissingUsage;
  }
  std::vector<std::uint8_t> block(kBlockWindowBytes);
  if (Failed(
          ReadBlock(device, kBlockVersion, kVersionSubRecordC, block.data(), kBlockWindowBytes)) ||
      !IsReady(device)) {
    return kErrNoResponse;
  }
  *c = LoadLe16(&block[0]);
  return kResultOk;
}

}  // namespace lf
