// A monitor's identity as the rest of the tool sees it: model name, serial number and
// version digits, read through the monitor commands, and MonitorIdentity, the selected
// monitor with its cached texts.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

using ModelNameText = std::array<char, 17>;  // up to 16 characters and a terminator
using SerialText = std::array<char, 9>;      // up to 8 characters and a terminator
using VersionText = std::array<char, 16>;    // 15 digits and a terminator

// The model name, terminated; a name longer than 16 characters gives kErrBufferTooSmall.
// Null buffer: kErrInvalid. The monitor's codes pass through unchanged.
ResultCode ReadModelName(ModelNameText* buffer, CHidDevice* device);
// The serial number, cut at its first NUL and terminated.
ResultCode ReadSerialNumber(SerialText* buffer, CHidDevice* device);

// The version words A, B and C, each as five zero-padded decimal digits, without
// separators. A monitor without word C gives "00000" for it.
ResultCode ReadVersionDigits(CHidDevice* device, VersionText* buffer);

// 0 when the tool may update this monitor: it runs its loader, or its model is a
// supported one (else kErrFailed). Identity read failures pass through.
ResultCode CheckMonitorSupported(CHidDevice* device);

// The selected monitor. The device is not owned (the connected-device list owns it). The
// model and serial are read from the device on the first request that succeeds, or set,
// and never read again once known (an empty serial is known too): a mode switch or a
// power cycle deletes the device object they were read from. The version digits are read
// afresh only when asked.
class MonitorIdentity {
 public:
  // 1: the monitor is to be selected through its update-mode interface.
  static constexpr int kKindUpdateMode = 1;

  CHidDevice* device() const { return device_; }
  void SetDevice(CHidDevice* device) { device_ = device; }
  int kind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }

  // Empty when the text is not known and the read failed.
  std::string GetModelName();
  std::string GetSerialNumber();
  // With reread 1 the digits are read from the monitor and replace the cache on success;
  // any other value returns the cache as it is.
  std::string GetVersionDigits(int reread);

  void SetModelName(std::string model) { model_ = std::move(model); }
  void SetSerialNumber(std::string serial) { serial_ = std::move(serial); }
  void SetVersionDigits(std::string digits) { versionDigits_ = std::move(digits); }

  // Monitor-state commands passed through to the device.
  ResultCode IsUpdateMode(bool* updateMode);
  bool HasHandshake();
  ResultCode RunHandshake();

 private:
  CHidDevice* device_ = nullptr;
  int kind_ = 0;
  std::optional<std::string> model_;
  std::optional<std::string> serial_;
  std::string versionDigits_;
};

}  // namespace lf
