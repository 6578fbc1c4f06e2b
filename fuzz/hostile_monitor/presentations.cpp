/*
 * Builds, once, the table of ways a hostile monitor can present itself, each entry pairing the HID
 * attributes and report descriptor that an emulated monitor gives for one config in one mode.
 * Small helpers derive variant configs from SeedMonitor(), and Build lists them in a fixed order,
 * so an appearance byte is simply an index into the table. Presentations() keeps the vector in a
 * function-local static that is filled on the first call.
 */
#include "fuzz/hostile_monitor/presentations.h"

#include <utility>

#include "sim/emulated_monitor.h"

namespace lf::fuzz {

namespace {

// Starts from the seed monitor, turns off four features and routes setting 45 through A4.
// WithoutReportIds builds on this, so a change here carries into that entry too.
sim::MonitorConfig Older() {
  sim::MonitorConfig config = SeedMonitor();
  config.blockChannel = false;
  config.handshake = false;
  config.setting54OwnUsage = false;
  config.setting53OwnUsage = false;
  config.setting45Control = sim::Setting45Control::kThroughA4;
  return config;
}

// The marker defaults to on; only the kProduct6 entry below passes false.
sim::MonitorConfig Presenting(sim::UpdatePresentation presentation, bool marker = true) {
  sim::MonitorConfig config = SeedMonitor();
  config.updatePresentation = presentation;
  config.updateMarker = marker;
  return config;
}

sim::MonitorConfig WithoutReportIds() {
  sim::MonitorConfig config = Older();
  config.reportIds = false;
  return config;
}

sim::MonitorConfig OtherVendor() {
  sim::MonitorConfig config = SeedMonitor();
  config.vendorId = 0x1209;
  return config;
}

sim::MonitorConfig WithButtons() {
  sim::MonitorConfig config = SeedMonitor();
  config.buttonUsages = {{0xFF01, 0x54}, {0xFF00, 0xB8}, {0xFF02, 0xF9}};
  return config;
}

// A throwaway emulated monitor is created only to read what it would present in `mode`. It is
// released when this returns, after its attributes and descriptor are in the entry.
PresentationEntry Entry(const sim::MonitorConfig& config, sim::MonitorMode mode) {
  const std::shared_ptr<sim::EmulatedMonitor> monitor = sim::EmulatedMonitor::Create(config);
  return {monitor->PresentationOf(mode).attributes, monitor->LayoutOf(mode).Descriptor()};
}

std::vector<PresentationEntry> Build() {
  using sim::MonitorMode;
  using sim::UpdatePresentation;
  // This order defines the indices: the first two entries must stay the seed monitor's normal and
  // update modes, since kSeedNormal and kSeedLoader name them as 0 and 1.
  return {
      Entry(SeedMonitor(), MonitorMode::kNormal),
      Entry(SeedMonitor(), MonitorMode::kUpdate),
      Entry(Presenting(UpdatePresentation::kProduct14), MonitorMode::kUpdate),
      Entry(Presenting(UpdatePresentation::kProduct2Version40000), MonitorMode::kUpdate),
      Entry(Presenting(UpdatePresentation::kProduct6, false), MonitorMode::kUpdate),
      Entry(Older(), MonitorMode::kNormal),
      Entry(Older(), MonitorMode::kUpdate),
      Entry(WithoutReportIds(), MonitorMode::kNormal),
      Entry(WithButtons(), MonitorMode::kNormal),
      Entry(OtherVendor(), MonitorMode::kNormal),
  };
}

}  // namespace

// Kept small so recorded updates stay short: 16 blocks of 512 bytes come to 8192 bytes of image,
// with 64 KiB of loader flash.
sim::MonitorConfig SeedMonitor() {
  sim::MonitorConfig config;
  config.blockSize = 512;
  config.blockCount = 16;
  config.loaderFlashBytes = 64 * 1024;
  return config;
}

const std::vector<PresentationEntry>& Presentations() {
  // The table is built on the first call only, and C++ makes that initialisation thread-safe;
  // later calls return the same vector.
  static const std::vector<PresentationEntry> table = Build();
  return table;
}

}  // namespace lf::fuzz
