// The feature controls an emulated monitor declares, per mode. Both the report descriptor
// and the monitor's answers are built from this one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/monitor_config.h"

namespace lf::sim {

// Usage pages and usages of the monitor's controls.
namespace usage {
inline constexpr std::uint16_t kPageIdentity = 0xFF00;
inline constexpr std::uint16_t kPageStatus = 0xFF01;
inline constexpr std::uint16_t kPageTransfer = 0xFF02;
inline constexpr std::uint16_t kPageHandshake = 0xFF03;

inline constexpr std::uint16_t kSettingsWord = 0x09;   // 0xFF00
inline constexpr std::uint16_t kIdentifyMark = 0x0F;   // 0xFF00
inline constexpr std::uint16_t kIdentity = 0x35;       // 0xFF00
inline constexpr std::uint16_t kSettingB8 = 0xB8;      // 0xFF00
inline constexpr std::uint16_t kVersionArray = 0xD2;   // 0xFF00
inline constexpr std::uint16_t kSetting45 = 0x45;      // 0xFF01
inline constexpr std::uint16_t kSetting53 = 0x53;      // 0xFF01
inline constexpr std::uint16_t kSetting54 = 0x54;      // 0xFF01
inline constexpr std::uint16_t kSettingA4 = 0xA4;      // 0xFF01
inline constexpr std::uint16_t kStatus = 0xC0;         // 0xFF01
inline constexpr std::uint16_t kBlockFinish = 0x37;    // 0xFF02
inline constexpr std::uint16_t kBlockHeader = 0xC2;    // 0xFF02
inline constexpr std::uint16_t kBlockInfo = 0xC3;      // 0xFF02
inline constexpr std::uint16_t kBlockWindow = 0xC4;    // 0xFF02
inline constexpr std::uint16_t kLoaderPrepare = 0xF0;  // 0xFF02
inline constexpr std::uint16_t kLoaderAddress = 0xF1;  // 0xFF02
inline constexpr std::uint16_t kLoaderChunk = 0xF2;    // 0xFF02
inline constexpr std::uint16_t kLoaderRestart1 = 0xF3;
inline constexpr std::uint16_t kLoaderRestart2 = 0xF4;
inline constexpr std::uint16_t kLoaderRegionSum = 0xF5;
inline constexpr std::uint16_t kLoaderBeginRegion = 0xF6;
inline constexpr std::uint16_t kLoaderImageSum = 0xF7;
inline constexpr std::uint16_t kUpdateMarker = 0xF8;
inline constexpr std::uint16_t kUpdateRequest = 0xF9;
inline constexpr std::uint16_t kLoaderTarget = 0xFA;
inline constexpr std::uint16_t kHandshake = 0x01;  // 0xFF03
inline constexpr std::uint16_t kSetting22 = 0x22;  // 0xFF03
}  // namespace usage

enum class ControlKind {
  kValue,   // one 32-bit value
  kButton,  // a 32-bit control declared as a one-bit button plus padding
  kArray,   // an array of bytes
};

struct ControlDef {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  ControlKind kind = ControlKind::kValue;
  std::size_t byteLength = 4;  // data bytes the control occupies in its report
};

enum class MonitorMode { kNormal, kUpdate };

// The controls of the given mode, in descriptor order. Without report IDs only the
// identity, status and settings (and the update-mode marker) are declared.
std::vector<ControlDef> ControlsFor(const MonitorConfig& config, MonitorMode mode);

}  // namespace lf::sim
