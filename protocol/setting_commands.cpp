/*
 * Reads and writes five monitor settings through feature controls. For each setting, the presence
 * tests choose between a control of its own and a fallback: bit 0x20 or 0x10 of the settings word,
 * the A4 value, or byte 0 of the settings array behind the handshake. The fallbacks that share
 * storage read the word or array before writing it back. Each public call checks the device before
 * the value pointer, so a null device gives kErrNoResponse even when the value pointer is null
 * too.
 */
#include "protocol/setting_commands.h"

#include <array>

#include "platform/clock.h"
#include "protocol/monitor_usages.h"
#include "protocol/presence_commands.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

constexpr std::uint32_t kBit54 = 0x20;
constexpr std::uint32_t kBit53 = 0x10;
constexpr std::uint32_t kSettingA4On = 1200;
constexpr std::uint32_t kSettingsArrayBytes = 64;
constexpr int kWaitAfterB8On = 4000;
constexpr int kWaitAfterB8Off = 1000;

using SettingsArray = std::array<std::uint8_t, kSettingsArrayBytes>;

// A monitor's answer counts only when it is 0 or 1.
void KeepIfSetting(std::uint32_t reported, std::int32_t* value) {
  // With a report of 2 or more, *value keeps whatever the caller put there, while the read still
  // returns success.
  if (reported == 0 || reported == 1) {
    *value = static_cast<std::int32_t>(reported);
  }
}

ResultCode ReadOwnValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                        std::int32_t* value) {
  std::uint32_t reported = 0;
  const ResultCode code = ReadValue(device, page, usage, &reported);
  if (Succeeded(code)) {
    KeepIfSetting(reported, value);
  }
  return code;
}

// The settings word keeps a setting inverted: bit clear means 1.
ResultCode ReadWordBit(CHidDevice* device, std::uint32_t bit, std::int32_t* value) {
  std::uint32_t word = 0;
  const ResultCode code = ReadValue(device, usage::kPageIdentity, usage::kSettingsWord, &word);
  // Example for bit 0x20: a word of 0x30 reads as 0, and a word of 0x10 reads as 1.
  if (Succeeded(code)) {
    *value = (word & bit) == 0 ? 1 : 0;
  }
  return code;
}

// Only the low 16 bits of the word are written back.
ResultCode WriteWordBit(CHidDevice* device, std::uint32_t bit, std::int32_t v) {
  std::uint32_t word = 0;
  if (Failed(ReadValue(device, usage::kPageIdentity, usage::kSettingsWord, &word))) {
    return kErrNoResponse;
  }
  // The mask drops bits 16 and up and clears the setting's bit; any v other than 0 leaves the bit
  // clear, meaning 1. With bit 0x20, a word of 0x10030 becomes 0x0010 for v 1 and 0x0030 for v 0.
  word = word & 0xFFFFu & ~bit;
  if (v == 0) {
    word |= bit;
  }
  return WriteValue(device, usage::kPageIdentity, usage::kSettingsWord, word);
}

ResultCode ReadSettingsArray(CHidDevice* device, SettingsArray* array) {
  // Without the handshake the array is not touched at all, and the caller gets kErrMissingUsage
  // rather than kErrNoResponse.
  if (!HasHandshake(device)) {
    return kErrMissingUsage;
  }
  return ReadArray(device, usage::kPageHandshake, usage::kSettingsArray, array->data(),
                   kSettingsArrayBytes);
}

}  // namespace

ResultCode ReadSettingB8(CHidDevice* device, std::int32_t* value) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (value == nullptr) {
    return kErrInvalid;
  }
  return ReadOwnValue(device, usage::kPageIdentity, usage::kSettingB8, value);
}

ResultCode WriteSettingB8(CHidDevice* device, std::int32_t v) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  const ResultCode code =
      WriteValue(device, usage::kPageIdentity, usage::kSettingB8, static_cast<std::uint32_t>(v));
  if (Succeeded(code)) {
    SleepMs(v == 1 ? kWaitAfterB8On : kWaitAfterB8Off);
  }
  return code;
}

ResultCode ReadSetting54(CHidDevice* device, std::int32_t* value) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (value == nullptr) {
    return kErrInvalid;
  }
  if (HasSetting54(device)) {
    return ReadOwnValue(device, usage::kPageStatus, usage::kSetting54, value);
  }
  return ReadWordBit(device, kBit54, value);
}

ResultCode WriteSetting54(CHidDevice* device, std::int32_t v) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (HasSetting54(device)) {
    return WriteValue(device, usage::kPageStatus, usage::kSetting54, static_cast<std::uint32_t>(v));
  }
  return WriteWordBit(device, kBit54, v);
}

ResultCode ReadSetting53(CHidDevice* device, std::int32_t* value) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (value == nullptr) {
    return kErrInvalid;
  }
  if (HasSetting53(device)) {
    return ReadOwnValue(device, usage::kPageStatus, usage::kSetting53, value);
  }
  return ReadWordBit(device, kBit53, value);
}

ResultCode WriteSetting53(CHidDevice* device, std::int32_t v) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (HasSetting53(device)) {
    // Only this own-value path rejects values other than 0 and 1; the word path below takes any v,
    // with nonzero meaning 1.
    if (v != 0 && v != 1) {
      return kErrInvalid;
    }
    return WriteValue(device, usage::kPageStatus, usage::kSetting53, static_cast<std::uint32_t>(v));
  }
  return WriteWordBit(device, kBit53, v);
}

ResultCode ReadSetting45(CHidDevice* device, std::int32_t* value) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (value == nullptr) {
    return kErrInvalid;
  }
  // Absence is not an error: the read reports 0 with success, and the matching write on such a
  // monitor also succeeds without writing anything.
  if (!HasSetting45(device)) {
    *value = 0;
    return kResultOk;
  }
  return ReadOwnValue(device, usage::kPageStatus, usage::kSetting45, value);
}

ResultCode WriteSetting45(CHidDevice* device, std::int32_t v) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (HasSetting45(device)) {
    return WriteValue(device, usage::kPageStatus, usage::kSetting45, static_cast<std::uint32_t>(v));
  }
  if (HasSettingA4(device)) {
    // v of 1 writes 1200; any other v, such as 2, writes 0.
    return WriteValue(device, usage::kPageStatus, usage::kSettingA4, v == 1 ? kSettingA4On : 0);
  }
  return kResultOk;
}

ResultCode ReadSetting22(CHidDevice* device, std::int32_t* value) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (value == nullptr) {
    return kErrInvalid;
  }
  // The value is the whole byte, 0 to 255, and is not filtered to 0/1 the way the other settings
  // are.
  SettingsArray array{};
  const ResultCode code = ReadSettingsArray(device, &array);
  if (Succeeded(code)) {
    *value = array[0];
  }
  return code;
}

ResultCode WriteSetting22(CHidDevice* device, std::int32_t v) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  SettingsArray array{};
  // The whole array is read first so that the other 63 bytes go back unchanged; a failed read
  // returns its own code and nothing is written.
  const ResultCode code = ReadSettingsArray(device, &array);
  if (Failed(code)) {
    return code;
  }
  // Only the low byte of v is kept: v of 0x1FF stores 0xFF.
  array[0] = static_cast<std::uint8_t>(v & 0xFF);
  return WriteArray(device, usage::kPageHandshake, usage::kSettingsArray, array.data(),
                    kSettingsArrayBytes);
}

}  // namespace lf
