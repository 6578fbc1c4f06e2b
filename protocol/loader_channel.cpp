/*
 * Wraps each loader step as one write or read of a control on the channel page. The waits after
 * the update-mode request and after the second restart step sleep in fixed steps and report one
 * progress step after each, so progress keeps moving while the monitor switches. No function here
 * calls another step; the order of prepare, address, chunks, sums, target and restart is the
 * caller's.
 */
#include "protocol/loader_channel.h"

#include <array>

#include "platform/clock.h"
#include "protocol/monitor_usages.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

constexpr std::uint32_t kPrepareValue = 2;
constexpr int kRestartWaits = 80;
constexpr int kRestartWaitMs = 80;
constexpr int kUpdateModeWaits = 100;
constexpr int kUpdateModeWaitMs = 100;

// count waits of waitMs each: 80 times 80 ms is 6.4 s for the restart, and 100 times 100 ms is 10
// s for the update-mode request.
void WaitInSteps(int count, int waitMs, ProgressCallback callback, ProgressRecord* record) {
  for (int i = 0; i < count; ++i) {
    SleepMs(waitMs);
    ReportProgressStep(callback, record);
  }
}

// Only the low 16 bits of the read value are kept. sum is assigned whatever the read gave, and the
// read's own code is returned for the caller to judge.
ResultCode ReadSum(CHidDevice* device, std::uint16_t usage, std::uint16_t* sum) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (sum == nullptr) {
    return kErrInvalid;
  }
  std::uint32_t value = 0;
  const ResultCode code = ReadValue(device, usage::kPageChannel, usage, &value);
  *sum = static_cast<std::uint16_t>(value & 0xFFFF);
  return code;
}

ResultCode WriteLoaderValue(CHidDevice* device, std::uint16_t usage, std::uint32_t value) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  return WriteValue(device, usage::kPageChannel, usage, value);
}

}  // namespace

ResultCode LoaderPrepare(CHidDevice* device) {
  return WriteLoaderValue(device, usage::kLoaderPrepare, kPrepareValue);
}

ResultCode LoaderSetAddress(CHidDevice* device, std::uint32_t address) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  // The address goes out low byte first in three bytes plus a zero fourth byte, so bits 24 to 31
  // are dropped: 0x01234567 is sent as 67 45 23 00.
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(address & 0xFF),
                                             static_cast<std::uint8_t>((address >> 8) & 0xFF),
                                             static_cast<std::uint8_t>((address >> 16) & 0xFF), 0};
  return WriteArray(device, usage::kPageChannel, usage::kLoaderAddress, bytes.data(),
                    static_cast<std::uint32_t>(bytes.size()));
}

ResultCode LoaderWriteChunk(CHidDevice* device, const std::uint8_t* data) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (data == nullptr) {
    return kErrInvalid;
  }
  // Exactly kLoaderChunkBytes bytes are read from data, so the caller must supply 512 bytes even
  // for the last part of an image.
  return WriteArray(device, usage::kPageChannel, usage::kLoaderChunk, data, kLoaderChunkBytes);
}

ResultCode LoaderRestartStep1(CHidDevice* device) {
  return WriteLoaderValue(device, usage::kLoaderRestart1, 0);
}

ResultCode LoaderRestartStep2(CHidDevice* device, ProgressCallback callback,
                              ProgressRecord* record) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  // The write's result is ignored, so the outcome never depends on the monitor's answer.
  WriteLoaderValue(device, usage::kLoaderRestart2, 0);
  WaitInSteps(kRestartWaits, kRestartWaitMs, callback, record);
  return kResultOk;
}

ResultCode LoaderReadRegionSum(CHidDevice* device, std::uint16_t* sum) {
  return ReadSum(device, usage::kLoaderRegionSum, sum);
}

ResultCode LoaderBeginRegion(CHidDevice* device) {
  return WriteLoaderValue(device, usage::kLoaderBeginRegion, 0);
}

ResultCode LoaderReadImageSum(CHidDevice* device, std::uint16_t* sum) {
  return ReadSum(device, usage::kLoaderImageSum, sum);
}

ResultCode RequestUpdateMode(CHidDevice* device, ProgressCallback callback,
                             ProgressRecord* record) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  const ResultCode code = WriteLoaderValue(device, usage::kUpdateModeRequest, 0);
  WaitInSteps(kUpdateModeWaits, kUpdateModeWaitMs, callback, record);
  return code;
}

ResultCode SelectLoaderTarget(CHidDevice* device, std::uint32_t target) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  // The target is checked before presence, so an invalid target gives kErrInvalid even on a loader
  // without the choice.
  if (target != 0 && target != 1) {
    return kErrInvalid;
  }
  if (!IsUsagePresent(device, usage::kPageChannel, usage::kLoaderTarget)) {
    return kErrMissingUsage;
  }
  return WriteLoaderValue(device, usage::kLoaderTarget, target);
}

}  // namespace lf
