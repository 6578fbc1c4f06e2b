// How one emulated monitor is built: its identity, its firmware version, which of the
// protocol's variants it speaks, and the timing of its mode changes. Every field has a
// default, so a test changes only what it is about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "build_settings.h"

namespace lf::sim {

struct VersionWords {
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  std::uint16_t c = 0;
  friend bool operator==(const VersionWords&, const VersionWords&) = default;
};

// Where setting 45 lives: a value of its own (0xFF01:0x45), the value 0xFF01:0xA4, or
// nowhere.
enum class Setting45Control { kOwnUsage, kThroughA4, kNone };

// How the monitor presents itself while its loader runs.
enum class UpdatePresentation {
  kProduct6,              // product 6 (with the marker control unless updateMarker is off)
  kProduct14,             // product 14
  kProduct2Version40000,  // product 2 with interface version number 40000
};

struct MonitorConfig {
  std::uint16_t vendorId = lf::kMakerVendorIds[0];
  std::uint16_t normalProductId = 2;
  std::uint16_t normalVersionNumber = 0x0100;

  // Identity control 0xFF00:0x35: serial (8 characters), then the model, then padding.
  std::string serial = "20260001";
  std::string model = "KT304A";
  std::size_t identityLength = 32;
  char identityPadding = ' ';

  // The version the monitor runs until a test firmware in sub-image 1 says otherwise.
  VersionWords version{10002, 10001, 10003};

  bool reportIds = true;               // every control in a numbered report of its own
  bool blockChannel = true;            // 0xFF02:0xC2..0xC4 and 0x37; without it 0xFF00:0xD2
  std::size_t versionArrayLength = 8;  // 0xFF00:0xD2 on monitors without the block channel
  std::uint16_t blockSize = 4096;
  std::uint16_t blockCount = 64;

  bool handshake = true;               // 0xFF03:0x01 and the 64-byte array 0xFF03:0x22
  std::uint32_t handshakeInitial = 1;  // what 0xFF03:0x01 reads after power-up
  int handshakeBusyReads = 3;          // reads of a non-zero value after the host's 2

  bool setting54OwnUsage = true;  // else bit 0x20 of the word 0xFF00:0x09 (inverted)
  bool setting53OwnUsage = true;  // else bit 0x10 of the word 0xFF00:0x09 (inverted)
  Setting45Control setting45Control = Setting45Control::kOwnUsage;

  // Power-up values of the settings (kept across power cycles, as the monitor stores them).
  std::uint32_t settingB8 = 1;
  std::uint32_t setting54 = 1;
  std::uint32_t setting53 = 1;
  std::uint32_t setting45 = 0;
  std::uint32_t settingA4 = 0;
  std::uint32_t settingsWord = 0x0000;  // 0xFF00:0x09
  std::uint8_t setting22 = 1;           // byte 0 of 0xFF03:0x22
  std::uint32_t statusWord = 0x0000;    // 0xFF01:0xC0; bit 0x100 set means busy

  UpdatePresentation updatePresentation = UpdatePresentation::kProduct6;
  bool updateMarker = true;                 // the loader interface declares 0xFF02:0xF8
  bool loaderTargetSelect = true;           // the loader interface declares 0xFF02:0xFA
  std::size_t loaderFlashBytes = 1u << 20;  // per loader target

  // Timeline, in milliseconds of the clock. After the update-mode request the monitor
  // leaves the bus after updateModeLeaveMs and shows its loader interface after
  // updateModeArriveMs (both counted from the request). After the loader's restart step it
  // leaves after restartLeaveMs and, when returnsAfterLoader, comes back in normal mode
  // after restartArriveMs; otherwise it stays away until a power cycle.
  std::int64_t updateModeLeaveMs = 1000;
  std::int64_t updateModeArriveMs = 20000;
  std::int64_t restartLeaveMs = 500;
  std::int64_t restartArriveMs = 3000;
  bool returnsAfterLoader = true;

  // The report descriptor each mode presents, as a recorded monitor's; empty: the one built
  // from the controls. In a given descriptor each control is found by its usage, at the
  // report ID, place and size the descriptor declares (report_layout.h).
  std::vector<std::uint8_t> normalDescriptor;
  std::vector<std::uint8_t> updateDescriptor;

  // 32-bit controls (page, usage) that the descriptor declares as a one-bit button with
  // padding instead of a value, so that only the raw 5-byte form reaches them.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> buttonUsages;
};

// The nth answered exchange (from 1, counted from when the faults are armed) that sets, or
// gets, one control; nth 0 names none.
struct ControlExchange {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  bool set = true;
  int nth = 0;
};

// Faults a test arms on one monitor. Exchange numbers count every feature transfer the
// monitor receives, from 1; 0 means "never".
struct FaultPlan {
  std::uint64_t failExchange = 0;          // that exchange is refused
  std::uint64_t disconnectAtExchange = 0;  // the monitor leaves the bus (cable pulled)
  std::uint64_t powerLossAtExchange = 0;   // power lost: volatile state gone, flash kept
  bool corruptBlockReadBack = false;       // one byte of each block window read is flipped
  bool wrongRegionSum = false;
  bool wrongImageSum = false;
  bool neverEnterUpdateMode = false;  // the request is acknowledged and ignored
  bool neverLeaveUpdateMode = false;  // the restart steps are acknowledged and ignored
  // The cable is pulled as soon as that exchange has been answered (a test's hand on the
  // cable at a chosen point, without the delay of watching the journal).
  ControlExchange disconnectAfter = {};
};

}  // namespace lf::sim
