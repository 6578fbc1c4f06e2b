/*
 * Reads a monitor's identity texts and version into fixed-size caller buffers, and decides whether
 * the monitor is supported. ReadModelName and ReadSerialNumber share one identity read through
 * ReadIdentityFor, which refuses a null buffer before it touches the device. MonitorIdentity wraps
 * these calls for one device. It caches the model and serial after their first successful read and
 * rereads the version digits only on request.
 */
#include "discovery/monitor_identity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/identity_commands.h"
#include "protocol/monitor_control.h"
#include "protocol/presence_commands.h"
#include "updatefile/supported_models.h"

namespace lf {

namespace {

struct IdentityTexts {
  std::string serial;
  std::string model;
};

// The identity texts for a caller's buffer: kErrInvalid when there is no buffer, else the
// monitor's code.
template <typename Buffer>
ResultCode ReadIdentityFor(const Buffer* buffer, CHidDevice* device, IdentityTexts* texts) {
  if (buffer == nullptr) {
    return kErrInvalid;
  }
  return ReadIdentity(device, &texts->serial, &texts->model);
}

}  // namespace

ResultCode ReadModelName(ModelNameText* buffer, CHidDevice* device) {
  IdentityTexts texts;
  const ResultCode code = ReadIdentityFor(buffer, device, &texts);
  if (code != kResultOk) {
    return code;
  }
  const std::string& model = texts.model;
  // The model needs room for its terminating NUL: a buffer of n bytes takes at most n-1
  // characters.
  if (model.size() >= buffer->size()) {
    return kErrBufferTooSmall;
  }
  buffer->fill('\0');
  std::memcpy(buffer->data(), model.data(), model.size());
  return kResultOk;
}

ResultCode ReadSerialNumber(SerialText* buffer, CHidDevice* device) {
  IdentityTexts texts;
  const ResultCode code = ReadIdentityFor(buffer, device, &texts);
  if (code != kResultOk) {
    return code;
  }
  const std::string& serial = texts.serial;
  buffer->fill('\0');
  // find gives npos when the serial holds no NUL, so the first min falls back to the buffer size
  // less one byte for the terminator. The second min keeps the copy within the serial's own
  // length.
  const std::size_t length = std::min(serial.find('\0'), buffer->size() - 1);
  std::memcpy(buffer->data(), serial.data(), std::min(length, serial.size()));
  return kResultOk;
}

ResultCode ReadVersionDigits(CHidDevice* device, VersionText* buffer) {
  if (buffer == nullptr) {
    return kErrInvalid;
  }
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  ResultCode code = ReadVersionWords(device, &a, &b);
  if (code != kResultOk) {
    return code;
  }
  std::uint16_t c = 0;
  code = ReadVersionWordC(device, &c);
  // A monitor without the block channel has no word C: it stays 0.
  if (code != kResultOk && code != kErrMissingUsage) {
    return code;
  }
  buffer->fill('\0');
  // Each word is written as five zero-padded digits. For example, words 3, 1 and 0 give
  // "000030000100000".
  std::snprintf(buffer->data(), buffer->size(), "%05u%05u%05u", unsigned{a}, unsigned{b},
                unsigned{c});
  return kResultOk;
}

ResultCode CheckMonitorSupported(CHidDevice* device) {
  bool updateMode = false;
  // A monitor in update mode passes without a model check. A failed update-mode query falls
  // through to the model check.
  if (IsUpdateMode(device, &updateMode) == kResultOk && updateMode) {
    return kResultOk;
  }
  ModelNameText model{};
  const ResultCode code = ReadModelName(&model, device);
  if (code != kResultOk) {
    return code;
  }
  return IsSupportedModel(model.data()) ? kResultOk : kErrFailed;
}

std::string MonitorIdentity::GetModelName() {
  // A failed read leaves the cache unset, so the next call tries the device again; meanwhile the
  // result is an empty text.
  if (!model_) {
    ModelNameText model{};
    if (ReadModelName(&model, device_) == kResultOk) {
      model_ = model.data();
    }
  }
  return model_.value_or("");
}

std::string MonitorIdentity::GetSerialNumber() {
  if (!serial_) {
    SerialText serial{};
    if (ReadSerialNumber(&serial, device_) == kResultOk) {
      serial_ = serial.data();
    }
  }
  return serial_.value_or("");
}

std::string MonitorIdentity::GetVersionDigits(int reread) {
  // Any other value of reread returns the digits kept from the last successful read.
  if (reread == 1) {
    VersionText digits{};
    if (ReadVersionDigits(device_, &digits) == kResultOk) {
      versionDigits_ = digits.data();
    }
  }
  return versionDigits_;
}

ResultCode MonitorIdentity::IsUpdateMode(bool* updateMode) {
  return lf::IsUpdateMode(device_, updateMode);
}

bool MonitorIdentity::HasHandshake() {
  return lf::HasHandshake(device_);
}

ResultCode MonitorIdentity::RunHandshake() {
  return lf::RunHandshake(device_);
}

}  // namespace lf
