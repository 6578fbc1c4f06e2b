// Runs inside a VM whose kernel has hidraw and uhid: serves an emulated monitor through
// /dev/uhid and talks to it through its /dev/hidrawN node with plain ioctls, across an
// update-mode round trip. Exits non-zero on any failed check.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/test_firmware.h"
#include "sim/uhid_bridge.h"
#include "tests/vm_sim/hidraw_probe.h"
#include "tests/vm_sim/linux_bus_watch.h"

namespace {

using lf::sim::EmulatedMonitor;
using lf::sim::MonitorMode;
using lf::vmtest::Hidraw;
namespace usage = lf::sim::usage;

// Counts failed checks; main turns a non-zero count into a failing exit code.
int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) {
    ++g_failures;
  }
}

// Looks up the report ID that carries this usage in the given mode's layout. When the layout has
// no such control it returns 0, and that 0 goes out as the report ID.
std::uint8_t IdOf(EmulatedMonitor& monitor, MonitorMode mode, std::uint16_t page,
                  std::uint16_t usageId) {
  const lf::sim::ControlPlacement* placement = monitor.LayoutOf(mode).Find(page, usageId);
  return placement != nullptr ? placement->reportId : 0;
}

// Reads a little-endian 16-bit word starting at byte at; for example, bytes 0x12 then 0x27 give
// 0x2712.
std::uint16_t Word(const std::vector<std::uint8_t>& report, std::size_t at) {
  return static_cast<std::uint16_t>(report[at] | report[at + 1] << 8);
}

// A 32-bit value write: report ID and four bytes, low first.
bool SetValue(Hidraw& node, std::uint8_t id, std::uint32_t value) {
  std::vector<std::uint8_t> report = {
      id, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  // The kernel returns the bytes written with the report ID counted, so 5 means the whole report
  // went.
  return node.SetFeature(report) == 5;
}

bool GetValue(Hidraw& node, std::uint8_t id, std::uint32_t* value) {
  std::vector<std::uint8_t> report = {id, 0, 0, 0, 0};
  // Rejects a short answer and an answer that echoes a different report ID.
  if (node.GetFeature(report) != 5 || report[0] != id) {
    return false;
  }
  *value = static_cast<std::uint32_t>(report[1] | report[2] << 8 | report[3] << 16) |
           static_cast<std::uint32_t>(report[4]) << 24;
  return true;
}

// Builds an 11-byte header: the report ID, six text bytes, then the 16-bit parameter low byte
// first, with bytes 9 and 10 left zero.
std::vector<std::uint8_t> Header(std::uint8_t id, const char* text, std::uint16_t parameter) {
  std::vector<std::uint8_t> report(11, 0);
  report[0] = id;
  std::memcpy(report.data() + 1, text, 6);
  report[7] = static_cast<std::uint8_t>(parameter);
  report[8] = static_cast<std::uint8_t>(parameter >> 8);
  return report;
}

void CheckIdentityAndVersion(EmulatedMonitor& monitor, Hidraw& node, lf::sim::VersionWords want) {
  // The identity report is 33 bytes including its ID; bytes 1 to 14 are compared as serial
  // followed by model.
  std::vector<std::uint8_t> identity(33, 0);
  identity[0] = IdOf(monitor, MonitorMode::kNormal, usage::kPageIdentity, usage::kIdentity);
  Check(node.GetFeature(identity) == 33, "identity report of 33 bytes");
  std::string text(identity.begin() + 1, identity.begin() + 15);
  Check(text == "20260001KT304A", "identity holds serial and model: " + text);

  std::uint8_t header =
      IdOf(monitor, MonitorMode::kNormal, usage::kPageTransfer, usage::kBlockHeader);
  std::uint8_t window =
      IdOf(monitor, MonitorMode::kNormal, usage::kPageTransfer, usage::kBlockWindow);
  std::vector<std::uint8_t> block(129, 0);
  block[0] = window;
  // The header selects a named block and its number, and the window read that follows returns 128
  // bytes of that block after the report ID.
  Check(node.SetFeature(Header(header, "VER000", 0)) == 11 && node.GetFeature(block) == 129,
        "version block 0 through the block channel");
  // Block 0 holds the first two version words at bytes 1 and 5, and block 5 holds the third at
  // byte 1, so c is filled only after the second read.
  lf::sim::VersionWords got{Word(block, 1), Word(block, 5), 0};
  // Clears the window buffer so that a short answer cannot leave block 0's bytes in place.
  block.assign(129, 0);
  block[0] = window;
  Check(node.SetFeature(Header(header, "VER000", 5)) == 11 && node.GetFeature(block) == 129,
        "version block 5 through the block channel");
  got.c = Word(block, 1);
  Check(got == want, "version words " + std::to_string(got.a) + "-" + std::to_string(got.b) + "-" +
                         std::to_string(got.c));
}

void WriteFirmwareBlock(EmulatedMonitor& monitor, Hidraw& node, lf::sim::VersionWords version) {
  // A 128-byte test image fills exactly one window after the report ID, which makes the report 129
  // bytes.
  std::vector<std::uint8_t> image = lf::sim::BuildTestFirmware(version, 128);
  std::vector<std::uint8_t> report(129, 0);
  report[0] = IdOf(monitor, MonitorMode::kNormal, usage::kPageTransfer, usage::kBlockWindow);
  std::copy(image.begin(), image.end(), report.begin() + 1);
  std::uint8_t header =
      IdOf(monitor, MonitorMode::kNormal, usage::kPageTransfer, usage::kBlockHeader);
  // The header goes first so the window write that follows lands in the block it selects; && skips
  // the window write if the header failed.
  Check(node.SetFeature(Header(header, "AIC653", 0)) == 11 && node.SetFeature(report) == 129,
        "one firmware window written");
}

// WaitUntil takes a plain function pointer, so it reaches the watch to pump through this pointer;
// main sets it before the first WaitUntil call.
lf::vmtest::LinuxBusWatch* g_watch = nullptr;

// Pumps hotplug events every 50 ms so that arrivals and removals are recorded while the test
// waits.
bool WaitUntil(bool (*condition)(), int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    g_watch->Pump();
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Global so that the capture-free lambdas passed to WaitUntil can still see the vendor ID.
std::uint16_t g_vendor = 0;

// The same identity through the program's own Linux bus and hidraw transport.
void CheckThroughLinuxBus(EmulatedMonitor& monitor, lf::vmtest::LinuxBusWatch& watch) {
  // Product 2 is the normal interface, as main's checks name it.
  std::unique_ptr<lf::hid::HidTransport> transport = watch.OpenListed(g_vendor, 2);
  Check(transport != nullptr, "the Linux bus lists the monitor");
  if (transport == nullptr) {
    return;
  }
  std::vector<std::uint8_t> descriptor;
  Check(transport->GetReportDescriptor(&descriptor) == lf::hid::TransferResult::kOk &&
            descriptor == monitor.LayoutOf(MonitorMode::kNormal).Descriptor(),
        "the hidraw transport reads the monitor's descriptor");
  std::vector<std::uint8_t> report(33, 0);
  report[0] = IdOf(monitor, MonitorMode::kNormal, usage::kPageIdentity, usage::kIdentity);
  std::size_t received = 0;
  // received counts the report ID byte, so a full answer is 33.
  bool ok = transport->GetFeature(report, &received) == lf::hid::TransferResult::kOk;
  Check(ok && received == 33 &&
            std::string(report.begin() + 1, report.begin() + 15) == "20260001KT304A",
        "identity through the hidraw transport");
}

// Arrival and removal events seen by the Linux bus, in order, for the monitor's IDs.
void CheckHotplugEvents(const lf::vmtest::LinuxBusWatch& watch) {
  char normal[24];
  char loader[24];
  // %04X writes the vendor as four upper-case hex digits, matching the text the watch keeps.
  std::snprintf(normal, sizeof normal, "VID_%04X&PID_0002", g_vendor);
  std::snprintf(loader, sizeof loader, "VID_%04X&PID_0006", g_vendor);
  // The watch exists only from main's CheckThroughLinuxBus call on, so the first arrival is never
  // seen. The expected run is therefore: normal leaves, loader arrives, loader leaves, normal
  // returns.
  std::vector<std::string> expected = {std::string("-") + normal, std::string("+") + loader,
                                       std::string("-") + loader, std::string("+") + normal};
  std::string seen;
  for (const std::string& event : watch.Events()) {
    seen += event + " ";
  }
  Check(watch.Events() == expected, "hotplug events of the round trip: " + seen);
}

void RunLoader(EmulatedMonitor& monitor, Hidraw& node) {
  auto id = [&](std::uint16_t u) {
    return IdOf(monitor, MonitorMode::kUpdate, usage::kPageTransfer, u);
  };
  std::uint32_t marker = 0;
  // In update mode the marker control reads 1.
  Check(GetValue(node, id(usage::kUpdateMarker), &marker) && marker == 1, "marker reads 1");
  // The loader steps go in this order; && stops at the first failed write.
  Check(SetValue(node, id(usage::kLoaderTarget), 0) &&
            SetValue(node, id(usage::kLoaderPrepare), 2) &&
            SetValue(node, id(usage::kLoaderBeginRegion), 0),
        "loader target, prepare, region");
  std::vector<std::uint8_t> address = {id(usage::kLoaderAddress), 0, 0, 0, 0};
  // The chunk is the report ID plus 512 bytes of 0x5A, written after address 0 has been set.
  std::vector<std::uint8_t> chunk(513, 0x5A);
  chunk[0] = id(usage::kLoaderChunk);
  Check(node.SetFeature(address) == 5 && node.SetFeature(chunk) == 513, "one chunk of 512 bytes");
  std::uint32_t sum = 0;
  // The expected sum is computed by the same NegativeByteSum over the same 512 bytes that were
  // sent.
  std::uint16_t want = lf::sim::NegativeByteSum(std::vector<std::uint8_t>(512, 0x5A));
  bool read = GetValue(node, id(usage::kLoaderRegionSum), &sum);
  Check(read && sum == want, "region sum " + std::to_string(sum));
}

}  // namespace

int main() {
  lf::sim::EmulatedBus bus;
  lf::sim::MonitorConfig config;
  config.version = {10002, 10001, 10003};
  // Leave delays of 200 ms and arrive delays of 800 ms keep each mode switch well inside the 5000
  // ms waits below.
  config.updateModeLeaveMs = 200;
  config.updateModeArriveMs = 800;
  config.restartLeaveMs = 200;
  config.restartArriveMs = 800;
  auto monitor = bus.AddMonitor(config);
  g_vendor = config.vendorId;

  lf::sim::UhidBridge bridge(bus);
  std::string error;
  if (!bridge.Start(&error)) {
    std::printf("FAIL bridge did not start: %s\n", error.c_str());
    return 1;
  }
  Hidraw node;
  Check(node.OpenWhenPresent(g_vendor, 2, 5000), "normal interface appears as hidraw");
  // Without an open node, none of the later checks can run.
  if (g_failures != 0) {
    return 1;
  }
  Check(node.Descriptor() == monitor->LayoutOf(MonitorMode::kNormal).Descriptor(),
        "kernel holds the monitor's report descriptor");
  CheckIdentityAndVersion(*monitor, node, config.version);
  std::vector<std::uint8_t> unknown(10, 0);
  // Ten zero bytes ask for report ID 0, which the check expects the kernel to refuse with a
  // negative result.
  Check(node.GetFeature(unknown) < 0, "an unknown report ID fails");
  lf::vmtest::LinuxBusWatch watch;
  g_watch = &watch;
  CheckThroughLinuxBus(*monitor, watch);

  // Into the loader and back.
  lf::sim::VersionWords newVersion{10020, 0, 10030};
  // Only the first and third words come from this image; the middle word stays 10001 from the
  // config, as the check after the round trip expects.
  WriteFirmwareBlock(*monitor, node, newVersion);
  std::uint8_t request =
      IdOf(*monitor, MonitorMode::kNormal, usage::kPageTransfer, usage::kUpdateRequest);
  Check(SetValue(node, request, 0), "update mode requested");
  // The capture-free lambda converts to the function pointer that WaitUntil takes.
  Check(WaitUntil([] { return Hidraw::Absent(g_vendor, 2); }, 5000), "normal interface left");
  // Reusing node is possible because OpenWhenPresent closes the old descriptor before it searches.
  Check(node.OpenWhenPresent(g_vendor, 6, 5000), "update-mode interface (product 6) appeared");
  RunLoader(*monitor, node);
  // The two restart writes go in order, and the second is sent only if the first succeeded.
  Check(SetValue(node,
                 IdOf(*monitor, MonitorMode::kUpdate, usage::kPageTransfer, usage::kLoaderRestart1),
                 0) &&
            SetValue(
                node,
                IdOf(*monitor, MonitorMode::kUpdate, usage::kPageTransfer, usage::kLoaderRestart2),
                0),
        "loader restart steps");
  Check(WaitUntil([] { return Hidraw::Absent(g_vendor, 6); }, 5000), "loader interface left");
  Check(node.OpenWhenPresent(g_vendor, 2, 5000), "normal interface came back");
  CheckIdentityAndVersion(*monitor, node, {10020, 10001, 10030});
  // One more Pump collects the normal interface's arrival, since OpenWhenPresent succeeded without
  // pumping after the last WaitUntil.
  watch.Pump();
  CheckHotplugEvents(watch);

  // The bridge's last error is read before Stop, while the bridge is still running.
  std::string served = bridge.LastError();
  Check(served.empty(), "bridge reported no error " + served);
  bridge.Stop();
  // Stopping the bridge should take the uhid device away, which this wait confirms through sysfs.
  Check(WaitUntil([] { return Hidraw::Absent(g_vendor, 2); }, 5000),
        "stopping the bridge removes the device");
  std::printf("%s: %d failed checks\n", g_failures == 0 ? "PASS" : "FAIL", g_failures);
  return g_failures == 0 ? 0 : 1;
}
