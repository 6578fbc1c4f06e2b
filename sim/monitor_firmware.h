// What the monitor does with each control, whatever its connection: identity, status,
// settings, handshake, identify mark, version, block channel and loader channel. The
// emulated monitor around it decides which controls are present, when the monitor is on
// the bus and which faults strike.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/block_channel.h"
#include "sim/control_table.h"
#include "sim/loader_channel.h"
#include "sim/monitor_config.h"

namespace lf::sim {

// The monitor's stored settings (kept across power cycles).
struct MonitorSettings {
  std::uint32_t b8 = 0;
  std::uint32_t s54 = 0;
  std::uint32_t s53 = 0;
  std::uint32_t s45 = 0;
  std::uint32_t a4 = 0;
  std::uint32_t word09 = 0;
  std::array<std::uint8_t, 64> array22{};
  friend bool operator==(const MonitorSettings&, const MonitorSettings&) = default;
};

// A mode change the host asked for with the last write.
enum class ModeRequest { kNone, kEnterUpdateMode, kRestartFromLoader };

class MonitorFirmware {
 public:
  explicit MonitorFirmware(const MonitorConfig& config);

  // Fill out (the control's byte length) or take data; false refuses the transfer.
  bool Read(const ControlDef& control, std::span<std::uint8_t> out, const FaultPlan& faults);
  bool Write(const ControlDef& control, std::span<const std::uint8_t> data, ModeRequest* request);

  // Words A, B, C the monitor reports: from a valid test-firmware header in sub-image 1,
  // a word of 0 there falling back to the factory word.
  VersionWords RunningVersion() const;
  // Power loss or restart: everything but the settings and the flash starts over.
  void ResetVolatile();

  const MonitorSettings& Settings() const { return settings_; }
  // The words the monitor reports while no test firmware says otherwise.
  const VersionWords& FactoryVersion() const { return factoryVersion_; }
  // Takes back what an earlier life kept (factory words, settings, flash); false, with
  // nothing changed, when a flash does not fit.
  bool Restore(const VersionWords& factoryVersion, const MonitorSettings& settings,
               std::span<const std::uint8_t> blockFlash,
               const std::array<std::vector<std::uint8_t>, 2>& loaderFlash);
  // The settings as the monitor applies them, whichever controls carry them: 54 and 53 from
  // their own values or from bits 0x20 / 0x10 of the word 0xFF00:0x09 (bit clear means 1);
  // 45 from its own value, from 0xFF01:0xA4 (1200 means 1) or 0 without either.
  std::uint32_t Setting54() const;
  std::uint32_t Setting53() const;
  std::uint32_t Setting45() const;
  std::uint32_t IdentifyMark() const { return identifyMark_; }
  bool BlockModeFinished() const { return blockModeFinished_; }
  void SetStatusWord(std::uint32_t status) { status_ = status; }
  const BlockChannel& Blocks() const { return blocks_; }
  const LoaderChannel& Loader() const { return loader_; }

 private:
  bool ReadValue(const ControlDef& control, const FaultPlan& faults, std::uint32_t* value);
  bool ReadArray(const ControlDef& control, std::span<std::uint8_t> out, const FaultPlan& faults);
  bool WriteValue(const ControlDef& control, std::uint32_t value, ModeRequest* request);
  bool WriteLoaderValue(std::uint16_t usage, std::uint32_t value, ModeRequest* request);
  bool WriteArray(const ControlDef& control, std::span<const std::uint8_t> data);
  std::uint32_t ReadHandshake();
  void FillIdentity(std::span<std::uint8_t> out) const;
  void FillVersionArray(std::span<std::uint8_t> out) const;

  const MonitorConfig config_;
  VersionWords factoryVersion_;
  MonitorSettings settings_;
  BlockChannel blocks_;
  LoaderChannel loader_;
  std::uint32_t status_ = 0;
  std::uint32_t identifyMark_ = 0;
  std::uint32_t handshake_ = 0;
  int handshakeReadsLeft_ = 0;
  bool blockModeFinished_ = false;
  bool restartArmed_ = false;
};

}  // namespace lf::sim
