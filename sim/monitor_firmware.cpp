/*
 * Emulates the monitor's side of each control. Read and Write dispatch first on the control kind,
 * then on a (page, usage) key, to stored settings, volatile state, the block channel or the loader
 * channel. Settings, factory words and channel flash survive ResetVolatile, while status, identify
 * mark, handshake, block-finish flag and restart arming start over there. A write reports any mode
 * change through the request out-parameter. Reads take a FaultPlan that can skew the loader sums
 * or flip a bit of the block window.
 */
#include "sim/monitor_firmware.h"

#include <algorithm>

#include "sim/test_firmware.h"

namespace lf::sim {
namespace {

using namespace usage;

// Little-endian decode of at most the first 4 bytes: {0x34, 0x12} gives 0x1234, a shorter span
// leaves the high bytes 0, and bytes past the fourth are ignored.
std::uint32_t GetValue(std::span<const std::uint8_t> data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i) {
    value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  }
  return value;
}

// Little-endian encode into at most 4 bytes; a shorter span keeps only the low bytes, so a 2-byte
// span stores only the low 16 bits of the value.
void PutValue(std::span<std::uint8_t> out, std::uint32_t value) {
  for (std::size_t i = 0; i < 4 && i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

// One switch label per (page, usage).
constexpr std::uint32_t Key(std::uint16_t page, std::uint16_t usageId) {
  // Page in the high 16 bits and usage in the low 16, so distinct pairs never share a label: page
  // 0x0001, usage 0x0002 gives 0x00010002.
  return static_cast<std::uint32_t>(page) << 16 | usageId;
}

// Consulted only when the matching setting has no usage of its own.
constexpr std::uint32_t kWordBit54 = 0x20;
constexpr std::uint32_t kWordBit53 = 0x10;
constexpr std::uint32_t kA4On = 1200;
// The host moves the handshake from offered to started by writing 2; started turns to 0 after the
// configured number of reads.
constexpr std::uint32_t kHandshakeOffered = 1;
constexpr std::uint32_t kHandshakeStarted = 2;
constexpr std::uint32_t kBlockFinishValue = 255;
constexpr std::uint32_t kLoaderPrepareValue = 2;

}  // namespace

// Member order matters here: config_ is declared first, so it is initialised before ResetVolatile
// reads it at the end of the body.
MonitorFirmware::MonitorFirmware(const MonitorConfig& config)
    : config_(config),
      factoryVersion_(config.version),
      blocks_(config.blockSize, config.blockCount),
      loader_(config.loaderFlashBytes) {
  settings_.b8 = config.settingB8;
  settings_.s54 = config.setting54;
  settings_.s53 = config.setting53;
  settings_.s45 = config.setting45;
  settings_.a4 = config.settingA4;
  settings_.word09 = config.settingsWord;
  // Byte 0 is setting 22; the other bytes are further settings the host must keep.
  for (std::size_t i = 0; i < settings_.array22.size(); ++i) {
    // array22 has 64 entries, so the filler runs 0xC0 through 0xFF without wrapping.
    settings_.array22[i] = static_cast<std::uint8_t>(0xC0 + i);
  }
  // Overwrites only the filler of byte 0; the rest keep 0xC0 + i.
  settings_.array22[0] = config.setting22;
  ResetVolatile();
}

// Status and handshake return to their configured values, not to zero; settings_ and
// factoryVersion_ are left as they are, and each channel resets its own volatile part.
void MonitorFirmware::ResetVolatile() {
  status_ = config_.statusWord;
  identifyMark_ = 0;
  handshake_ = config_.handshakeInitial;
  handshakeReadsLeft_ = 0;
  blockModeFinished_ = false;
  restartArmed_ = false;
  blocks_.ResetVolatile();
  loader_.ResetVolatile();
}

bool MonitorFirmware::Restore(const VersionWords& factoryVersion, const MonitorSettings& settings,
                              std::span<const std::uint8_t> blockFlash,
                              const std::array<std::vector<std::uint8_t>, 2>& loaderFlash) {
  // Both channels are loaded into copies, so a failure in any of the three RestoreFlash calls
  // leaves blocks_, loader_, settings_ and factoryVersion_ untouched.
  BlockChannel blocks = blocks_;
  LoaderChannel loader = loader_;
  if (!blocks.RestoreFlash(blockFlash) || !loader.RestoreFlash(0, loaderFlash[0]) ||
      !loader.RestoreFlash(1, loaderFlash[1])) {
    return false;
  }
  factoryVersion_ = factoryVersion;
  settings_ = settings;
  blocks_ = std::move(blocks);
  loader_ = std::move(loader);
  // Restored state comes up as after power loss, with volatile values from the configuration.
  ResetVolatile();
  return true;
}

VersionWords MonitorFirmware::RunningVersion() const {
  VersionWords running = factoryVersion_;
  // With no valid header in the block flash, the factory words are reported unchanged.
  std::optional<VersionWords> header = ParseTestFirmwareHeader(blocks_.Flash());
  if (header) {
    // Each word falls back on its own: header {5, 0, 7} over factory {1, 2, 3} gives {5, 2, 7}.
    running.a = header->a != 0 ? header->a : running.a;
    running.b = header->b != 0 ? header->b : running.b;
    running.c = header->c != 0 ? header->c : running.c;
  }
  return running;
}

std::uint32_t MonitorFirmware::Setting54() const {
  if (config_.setting54OwnUsage) {
    return settings_.s54;
  }
  // Bit clear means 1: word09 0x10 gives Setting54 1 and Setting53 0, and 0x30 gives 0 for both.
  return (settings_.word09 & kWordBit54) == 0 ? 1 : 0;
}

std::uint32_t MonitorFirmware::Setting53() const {
  if (config_.setting53OwnUsage) {
    return settings_.s53;
  }
  return (settings_.word09 & kWordBit53) == 0 ? 1 : 0;
}

std::uint32_t MonitorFirmware::Setting45() const {
  switch (config_.setting45Control) {
    case Setting45Control::kOwnUsage:
      return settings_.s45;
    case Setting45Control::kThroughA4:
      return settings_.a4 == kA4On ? 1 : 0;
    case Setting45Control::kNone:
      break;
  }
  // Reached for kNone and for any value outside the listed cases.
  return 0;
}

bool MonitorFirmware::Read(const ControlDef& control, std::span<std::uint8_t> out,
                           const FaultPlan& faults) {
  // Zeroing first means bytes no branch writes stay 0, and a refused read also leaves zeros.
  std::fill(out.begin(), out.end(), 0);
  if (control.kind == ControlKind::kArray) {
    return ReadArray(control, out, faults);
  }
  std::uint32_t value = 0;
  if (!ReadValue(control, faults, &value)) {
    return false;
  }
  // Value and button controls both arrive here; at most 4 bytes are written.
  PutValue(out, value);
  return true;
}

std::uint32_t MonitorFirmware::ReadHandshake() {
  std::uint32_t value = handshake_;
  // The read that brings the count to 0 still returns 2. With 3 busy reads, the reads return 2, 2,
  // 2, then 0.
  if (handshake_ == kHandshakeStarted && --handshakeReadsLeft_ <= 0) {
    handshake_ = 0;  // done after the configured number of reads
  }
  return value;
}

bool MonitorFirmware::ReadValue(const ControlDef& control, const FaultPlan& faults,
                                std::uint32_t* value) {
  // Added to a loader sum only when the fault plan asks for a wrong sum.
  std::uint32_t sumFault = 0;
  switch (Key(control.page, control.usage)) {
    case Key(kPageStatus, kStatus):
      *value = status_;
      return true;
    case Key(kPageIdentity, kSettingsWord):
      *value = settings_.word09;
      return true;
    case Key(kPageIdentity, kIdentifyMark):
      *value = identifyMark_;
      return true;
    case Key(kPageIdentity, kSettingB8):
      *value = settings_.b8;
      return true;
    // These reads return the stored value even when the setting is carried elsewhere; Setting54
    // and the others give the applied value.
    case Key(kPageStatus, kSetting54):
      *value = settings_.s54;
      return true;
    case Key(kPageStatus, kSetting53):
      *value = settings_.s53;
      return true;
    case Key(kPageStatus, kSetting45):
      *value = settings_.s45;
      return true;
    case Key(kPageStatus, kSettingA4):
      *value = settings_.a4;
      return true;
    case Key(kPageTransfer, kBlockFinish):
      *value = blockModeFinished_ ? kBlockFinishValue : 0;
      return true;
    case Key(kPageHandshake, kHandshake):
      *value = ReadHandshake();
      return true;
    case Key(kPageTransfer, kUpdateMarker):
      *value = 1;
      return true;
    case Key(kPageTransfer, kLoaderTarget):
      *value = loader_.Target();
      return true;
    case Key(kPageTransfer, kLoaderRegionSum):
      // The fault is added before truncating to 16 bits, so a sum of 0xFFFF reads as 0.
      sumFault = faults.wrongRegionSum ? 1 : 0;
      *value = static_cast<std::uint16_t>(loader_.RegionSum() + sumFault);
      return true;
    case Key(kPageTransfer, kLoaderImageSum):
      sumFault = faults.wrongImageSum ? 1 : 0;
      *value = static_cast<std::uint16_t>(loader_.ImageSum() + sumFault);
      return true;
    default:
      *value = 0;  // write-only controls read as 0
      return true;
  }
}

void MonitorFirmware::FillIdentity(std::span<std::uint8_t> out) const {
  // The whole span gets padding first. Serial "AB12" with model "X" gives "AB12", four padding
  // bytes, "X", then padding to the end, cut at out's length.
  std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(config_.identityPadding));
  std::string text = config_.serial.substr(0, 8);
  text.resize(8, config_.identityPadding);
  text += config_.model;
  std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
}

void MonitorFirmware::FillVersionArray(std::span<std::uint8_t> out) const {
  VersionWords running = RunningVersion();
  // Word a goes to bytes 0–1 and word b to bytes 4–5, each as its low 16 bits; bytes 2–3 and
  // everything past 6 stay zero. Word c is not reported here.
  if (out.size() >= 2) {
    PutValue(out.first(2), running.a);
  }
  if (out.size() >= 6) {
    PutValue(out.subspan(4, 2), running.b);
  }
}

bool MonitorFirmware::ReadArray(const ControlDef& control, std::span<std::uint8_t> out,
                                const FaultPlan& faults) {
  switch (Key(control.page, control.usage)) {
    case Key(kPageIdentity, kIdentity):
      FillIdentity(out);
      return true;
    case Key(kPageIdentity, kVersionArray):
      FillVersionArray(out);
      return true;
    case Key(kPageTransfer, kBlockHeader):
      std::copy_n(blocks_.LastHeader().begin(), std::min<std::size_t>(10, out.size()), out.begin());
      return true;
    case Key(kPageTransfer, kBlockInfo):
      return blocks_.ReadInfo(out);
    case Key(kPageTransfer, kBlockWindow):
      // The window read is given the version words currently reported, so test firmware in the
      // flash affects it.
      if (!blocks_.ReadWindow(out, RunningVersion())) {
        return false;
      }
      // The fault flips the lowest bit of the first byte, and only after a successful read.
      if (faults.corruptBlockReadBack && !out.empty()) {
        out[0] ^= 0x01;
      }
      return true;
    case Key(kPageHandshake, kSetting22):
      std::copy_n(settings_.array22.begin(), std::min(out.size(), settings_.array22.size()),
                  out.begin());
      return true;
    default:
      return true;  // write-only arrays (loader address and chunk) read as zeros
  }
}

bool MonitorFirmware::Write(const ControlDef& control, std::span<const std::uint8_t> data,
                            ModeRequest* request) {
  *request = ModeRequest::kNone;
  // Write has already cleared the request, so every path that does not set it reports kNone.
  if (control.kind == ControlKind::kArray) {
    return WriteArray(control, data);
  }
  // Values and buttons take the first 4 data bytes, little-endian.
  return WriteValue(control, GetValue(data), request);
}

bool MonitorFirmware::WriteValue(const ControlDef& control, std::uint32_t value,
                                 ModeRequest* request) {
  // Every value write on the transfer page goes to WriteLoaderValue, block finish and update
  // request included; transfer arrays reach WriteArray instead.
  if (control.page == kPageTransfer) {
    return WriteLoaderValue(control.usage, value, request);
  }
  switch (Key(control.page, control.usage)) {
    case Key(kPageIdentity, kSettingsWord):
      settings_.word09 = value;
      return true;
    case Key(kPageIdentity, kIdentifyMark):
      identifyMark_ = value;
      return true;
    case Key(kPageIdentity, kSettingB8):
      settings_.b8 = value;
      return true;
    case Key(kPageStatus, kSetting54):
      settings_.s54 = value;
      return true;
    case Key(kPageStatus, kSetting53):
      settings_.s53 = value;
      return true;
    case Key(kPageStatus, kSetting45):
      settings_.s45 = value;
      return true;
    case Key(kPageStatus, kSettingA4):
      settings_.a4 = value;
      return true;
    case Key(kPageHandshake, kHandshake):
      // Writing 2 starts only from the offered state and is otherwise acknowledged without effect.
      // With 0 configured busy reads, the handshake goes straight to 0. Any other value sets the
      // state directly.
      if (value == kHandshakeStarted && handshake_ == kHandshakeOffered) {
        handshakeReadsLeft_ = config_.handshakeBusyReads;
        handshake_ = handshakeReadsLeft_ > 0 ? kHandshakeStarted : 0;
      } else if (value != kHandshakeStarted) {
        handshake_ = value;
      }
      return true;
    default:
      return false;  // read-only: identity, status
  }
}

bool MonitorFirmware::WriteLoaderValue(std::uint16_t usageId, std::uint32_t value,
                                       ModeRequest* request) {
  switch (usageId) {
    case kBlockFinish:
      // Any value other than 255 clears the flag and refuses the write.
      blockModeFinished_ = value == kBlockFinishValue;
      return blockModeFinished_;
    case kUpdateRequest:
      *request = value == 0 ? ModeRequest::kEnterUpdateMode : ModeRequest::kNone;
      return value == 0;
    case kLoaderTarget:
      return loader_.SelectTarget(value);
    case kLoaderPrepare:
      // Both the value check and the loader's own Prepare must accept.
      return value == kLoaderPrepareValue && loader_.Prepare(value);
    case kLoaderBeginRegion:
      return loader_.BeginRegion(value);
    case kLoaderRestart1:
      // Only 0 arms the restart; any other value disarms it and refuses the write.
      restartArmed_ = value == 0;
      return restartArmed_;
    case kLoaderRestart2:
      // The restart needs step 1 first; a lone step 2 is acknowledged and does nothing.
      if (value != 0) {
        return false;
      }
      *request = restartArmed_ ? ModeRequest::kRestartFromLoader : ModeRequest::kNone;
      // Disarmed after every step 2, so each restart needs step 1 again.
      restartArmed_ = false;
      return true;
    default:
      return false;  // the marker and the two sums are read-only
  }
}

bool MonitorFirmware::WriteArray(const ControlDef& control, std::span<const std::uint8_t> data) {
  switch (Key(control.page, control.usage)) {
    case Key(kPageTransfer, kBlockHeader):
      return blocks_.WriteHeader(data);
    case Key(kPageTransfer, kBlockWindow):
      return blocks_.WriteWindow(data);
    case Key(kPageTransfer, kLoaderAddress):
      return loader_.SetAddress(data);
    case Key(kPageTransfer, kLoaderChunk):
      return loader_.WriteChunk(data);
    case Key(kPageHandshake, kSetting22):
      // A write shorter than 64 bytes replaces only the front of the array, and the remaining
      // bytes keep their values.
      std::copy_n(data.begin(), std::min(data.size(), settings_.array22.size()),
                  settings_.array22.begin());
      return true;
    default:
      return false;  // identity, version array and block information are read-only
  }
}

}  // namespace lf::sim
