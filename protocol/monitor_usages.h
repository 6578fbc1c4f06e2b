// The vendor-defined feature controls of the monitor, by usage page and usage. Every
// monitor command is one or more reads or writes of these controls.
#pragma once

#include <cstdint>

namespace lf::usage {

// Identity, older-style settings word, identify mark, version array (no block channel).
inline constexpr std::uint16_t kPageIdentity = 0xFF00;
// Status word and newer-style settings.
inline constexpr std::uint16_t kPageStatus = 0xFF01;
// Block channel, loader channel, block-mode finish.
inline constexpr std::uint16_t kPageChannel = 0xFF02;
// Handshake value and the 64-byte settings array.
inline constexpr std::uint16_t kPageHandshake = 0xFF03;

// Page kPageIdentity.
inline constexpr std::uint16_t kSettingsWord = 0x09;
inline constexpr std::uint16_t kIdentifyMark = 0x0F;
inline constexpr std::uint16_t kIdentity = 0x35;
inline constexpr std::uint16_t kSettingB8 = 0xB8;
inline constexpr std::uint16_t kVersionArray = 0xD2;

// Page kPageStatus.
inline constexpr std::uint16_t kSetting45 = 0x45;
inline constexpr std::uint16_t kSetting53 = 0x53;
inline constexpr std::uint16_t kSetting54 = 0x54;
inline constexpr std::uint16_t kSettingA4 = 0xA4;
inline constexpr std::uint16_t kStatus = 0xC0;

// Page kPageChannel.
inline constexpr std::uint16_t kBlockModeFinish = 0x37;
inline constexpr std::uint16_t kBlockHeader = 0xC2;
inline constexpr std::uint16_t kBlockInfo = 0xC3;
inline constexpr std::uint16_t kBlockWindow = 0xC4;
inline constexpr std::uint16_t kLoaderPrepare = 0xF0;
inline constexpr std::uint16_t kLoaderAddress = 0xF1;
inline constexpr std::uint16_t kLoaderChunk = 0xF2;
inline constexpr std::uint16_t kLoaderRestart1 = 0xF3;
inline constexpr std::uint16_t kLoaderRestart2 = 0xF4;
inline constexpr std::uint16_t kLoaderRegionSum = 0xF5;
inline constexpr std::uint16_t kLoaderBeginRegion = 0xF6;
inline constexpr std::uint16_t kLoaderImageSum = 0xF7;
inline constexpr std::uint16_t kUpdateModeMarker = 0xF8;
inline constexpr std::uint16_t kUpdateModeRequest = 0xF9;
inline constexpr std::uint16_t kLoaderTarget = 0xFA;

// Page kPageHandshake.
inline constexpr std::uint16_t kHandshake = 0x01;
inline constexpr std::uint16_t kSettingsArray = 0x22;

}  // namespace lf::usage
