/*
 * Builds an emulated monitor's ordered control list from its configuration. The identity and
 * status always come first. In normal mode the settings follow, then the transfer and handshake
 * controls; in update mode the loader's controls follow. A monitor without report IDs gets only
 * its settings in normal mode, or its marker in update mode. ControlListBuilder appends each entry
 * and turns a four-byte value into a button when the config lists its page and usage among
 * buttonUsages.
 */
#include "sim/control_table.h"

#include <algorithm>

namespace lf::sim {
namespace {

class ControlListBuilder {
 public:
  explicit ControlListBuilder(const MonitorConfig& config) : config_(config) {}

  void Value(std::uint16_t page, std::uint16_t usageId) {
    // A linear search for the exact page and usage pair; arrays are never made buttons.
    bool asButton = std::find(config_.buttonUsages.begin(), config_.buttonUsages.end(),
                              std::make_pair(page, usageId)) != config_.buttonUsages.end();
    controls_.push_back({page, usageId, asButton ? ControlKind::kButton : ControlKind::kValue, 4});
  }
  void Array(std::uint16_t page, std::uint16_t usageId, std::size_t length) {
    controls_.push_back({page, usageId, ControlKind::kArray, length});
  }
  std::vector<ControlDef> Take() { return std::move(controls_); }

 private:
  const MonitorConfig& config_;
  std::vector<ControlDef> controls_;
};

void AddNormalSettings(const MonitorConfig& config, ControlListBuilder& list) {
  using namespace usage;
  // The shared settings word is declared whenever setting 54 or setting 53 lacks a usage of its
  // own.
  if (!config.setting54OwnUsage || !config.setting53OwnUsage) {
    list.Value(kPageIdentity, kSettingsWord);
  }
  list.Value(kPageIdentity, kIdentifyMark);
  list.Value(kPageIdentity, kSettingB8);
  if (config.setting54OwnUsage) {
    list.Value(kPageStatus, kSetting54);
  }
  if (config.setting53OwnUsage) {
    list.Value(kPageStatus, kSetting53);
  }
  // Setting 45 is declared under its own usage, through the A4 usage, or not at all for any other
  // configured choice.
  if (config.setting45Control == Setting45Control::kOwnUsage) {
    list.Value(kPageStatus, kSetting45);
  } else if (config.setting45Control == Setting45Control::kThroughA4) {
    list.Value(kPageStatus, kSettingA4);
  }
}

void AddNormalTransfer(const MonitorConfig& config, ControlListBuilder& list) {
  using namespace usage;
  // The block arrays are sized as BlockChannel accepts them: a 10-byte header, a 16-byte info and
  // a 128-byte window. A monitor without the block channel instead declares a version array of the
  // configured length.
  if (config.blockChannel) {
    list.Array(kPageTransfer, kBlockHeader, 10);
    list.Array(kPageTransfer, kBlockInfo, 16);
    list.Array(kPageTransfer, kBlockWindow, 128);
    list.Value(kPageTransfer, kBlockFinish);
  } else {
    list.Array(kPageIdentity, kVersionArray, config.versionArrayLength);
  }
  list.Value(kPageTransfer, kUpdateRequest);
  if (config.handshake) {
    list.Value(kPageHandshake, kHandshake);
    list.Array(kPageHandshake, kSetting22, 64);
  }
}

void AddLoader(const MonitorConfig& config, ControlListBuilder& list) {
  using namespace usage;
  if (config.updateMarker) {
    list.Value(kPageTransfer, kUpdateMarker);
  }
  list.Value(kPageTransfer, kLoaderPrepare);
  list.Array(kPageTransfer, kLoaderAddress, 4);
  list.Array(kPageTransfer, kLoaderChunk, 512);
  list.Value(kPageTransfer, kLoaderRestart1);
  list.Value(kPageTransfer, kLoaderRestart2);
  list.Value(kPageTransfer, kLoaderRegionSum);
  list.Value(kPageTransfer, kLoaderBeginRegion);
  list.Value(kPageTransfer, kLoaderImageSum);
  if (config.loaderTargetSelect) {
    list.Value(kPageTransfer, kLoaderTarget);
  }
}

}  // namespace

std::vector<ControlDef> ControlsFor(const MonitorConfig& config, MonitorMode mode) {
  ControlListBuilder list(config);
  // The identity comes first so that it sits at the start of the one report of a monitor
  // without report IDs.
  list.Array(usage::kPageIdentity, usage::kIdentity, config.identityLength);
  list.Value(usage::kPageStatus, usage::kStatus);
  if (!config.reportIds) {
    // One shared report cannot carry commands (every write of it would repeat them all), so
    // a monitor without report IDs offers only its identity, status and settings, and its
    // marker while the loader runs.
    if (mode == MonitorMode::kNormal) {
      AddNormalSettings(config, list);
    } else if (config.updateMarker) {
      list.Value(usage::kPageTransfer, usage::kUpdateMarker);
    }
  } else if (mode == MonitorMode::kNormal) {
    AddNormalSettings(config, list);
    AddNormalTransfer(config, list);
  } else {
    AddLoader(config, list);
  }
  return list.Take();
}

}  // namespace lf::sim
