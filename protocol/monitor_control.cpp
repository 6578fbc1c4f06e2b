/*
 * Issues three one-off monitor commands as reads and writes of single values: the handshake on the
 * handshake page, the identify mark on the identity page, and the block-mode finish on the channel
 * page. RunHandshake and SetIdentifyMark first check which controls the monitor has, then choose
 * what to write.
 */
#include "protocol/monitor_control.h"

#include "platform/clock.h"
#include "protocol/monitor_usages.h"
#include "protocol/presence_commands.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

constexpr std::uint32_t kHandshakeRequested = 1;
constexpr std::uint32_t kHandshakeAnswer = 2;
constexpr std::uint32_t kHandshakeCleared = 0;
constexpr int kHandshakePasses = 20;
constexpr int kHandshakePassWaitMs = 1000;

constexpr std::uint32_t kMarkOff = 0x8000;
constexpr std::uint32_t kMarkOnBlockChannel = 0x4000;
constexpr std::uint32_t kMarkOnPlain = 0x10;
constexpr int kMarkPlainWaitMs = 300;

constexpr std::uint32_t kBlockModeFinished = 255;

}  // namespace

ResultCode RunHandshake(CHidDevice* device) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (!HasHandshake(device)) {
    return kErrMissingUsage;
  }
  std::uint32_t value = 0;
  if (Failed(ReadValue(device, usage::kPageHandshake, usage::kHandshake, &value))) {
    return kErrNoResponse;
  }
  // Any value other than 1, including 0 or 2, means no handshake is pending and counts as success.
  if (value != kHandshakeRequested) {
    return kResultOk;
  }
  if (Failed(WriteValue(device, usage::kPageHandshake, usage::kHandshake, kHandshakeAnswer))) {
    return kErrNoResponse;
  }
  for (int pass = 0; pass < kHandshakePasses; ++pass) {
    if (Failed(ReadValue(device, usage::kPageHandshake, usage::kHandshake, &value))) {
      return kErrNoResponse;
    }
    if (value == kHandshakeCleared) {
      return kResultOk;
    }
    SleepMs(kHandshakePassWaitMs);
  }
  return kErrNoResponse;
}

ResultCode SetIdentifyMark(CHidDevice* device, bool on) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  // Hiding the mark takes a single write of 0x8000.
  std::uint32_t value = kMarkOff;
  if (on) {
    // Showing the mark first writes the off value, with its result ignored. A monitor without the
    // block channel then gets 300 ms before the on value 0x10, while one with it gets 0x4000 at
    // once.
    WriteValue(device, usage::kPageIdentity, usage::kIdentifyMark, kMarkOff);
    if (HasBlockChannel(device)) {
      value = kMarkOnBlockChannel;
    } else {
      SleepMs(kMarkPlainWaitMs);
      value = kMarkOnPlain;
    }
  }
  return WriteValue(device, usage::kPageIdentity, usage::kIdentifyMark, value);
}

ResultCode FinishBlockMode(CHidDevice* device) {
  if (device == nullptr || Failed(WriteValue(device, usage::kPageChannel, usage::kBlockModeFinish,
                                             kBlockModeFinished))) {
    return kErrFailed;
  }
  return kResultOk;
}

}  // namespace lf
