// Runs inside a VM whose kernel has hidraw and uhid. The emulated monitor is served as a
// uhid device; `lumaflash-hid record` (copied in beside this program) records it through
// /dev/hidrawN as it would a monitor on USB. Checks that nothing the monitor keeps or
// shows changed and that no write but the block channel's read selection reached it, that
// the recording holds the kernel's view (hidraw path, strings, the whole descriptor, the
// answers), and that the recording's twin takes a whole update in this process. Exits
// non-zero on any failed check.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/hid/hid_bus.h"
#include "platform/hid/hid_transport.h"
#include "session/recording.h"
#include "session/twin.h"
#include "sim/emulated_bus.h"
#include "sim/monitor_state.h"
#include "sim/uhid_bridge.h"
#include "tests/tools_update/virtual_monitor_setup.h"
#include "tests/transfer/package_writer.h"
#include "tools/lumaflash-update/update_road.h"
#include "updatefile/whole_file.h"

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) {
    ++g_failures;
  }
}

// Waits until the kernel shows a hidraw node for the served monitor.
bool WaitForHidraw(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& path : lf::hid::GetHidBus().ListInterfaces()) {
      if (path.rfind("/dev/hidraw", 0) == 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// What the monitor keeps and shows, volatile state included.
std::vector<std::uint8_t> Observe(lf::sim::EmulatedMonitor& monitor) {
  std::vector<std::uint8_t> seen = lf::sim::EncodeMonitorState(monitor.KeptState());
  for (std::uint32_t value :
       {monitor.Setting54(), monitor.Setting53(), monitor.Setting45(), monitor.IdentifyMark(),
        static_cast<std::uint32_t>(monitor.BlockModeFinished())}) {
    seen.push_back(static_cast<std::uint8_t>(value));
  }
  return seen;
}

bool ReadRecording(const std::string& path, lf::Recording* recording) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (lf::ReadWholeFile(path, 1 << 24, &bytes) != lf::kResultOk ||
      !lf::DecodeRecording(std::string(bytes.begin(), bytes.end()), recording, &error)) {
    std::printf("     %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

void CheckRecording(const lf::Recording& recording, lf::sim::EmulatedMonitor& monitor) {
  const lf::RecordedInterface* normal = recording.Interface("normal");
  Check(normal != nullptr, "the normal interface is recorded");
  if (normal == nullptr) {
    return;
  }
  Check(normal->path.rfind("/dev/hidraw", 0) == 0, "recorded at " + normal->path);
  Check(normal->reportDescriptor == monitor.LayoutOf(lf::sim::MonitorMode::kNormal).Descriptor(),
        "the whole report descriptor as the kernel gives it");
  Check(normal->serialString == monitor.Config().serial, "the serial string (HIDIOCGRAWUNIQ)");
  Check(normal->productString == monitor.Config().model, "the product string (HIDIOCGRAWNAME)");
  const lf::RecordedRead* identity = normal->Read("identity");
  Check(identity != nullptr && identity->value.value("serial", "") == monitor.Config().serial,
        "the identity read through hidraw");
  const lf::RecordedRead* capacity = normal->Read("block_info");
  Check(capacity != nullptr && capacity->value.value("block_size", 0) == monitor.Config().blockSize,
        "the block channel's capacity");
}

// An update on the recording's twin, in this process on the emulated bus.
void UpdateTwin(const lf::Recording& recording) {
  lf::sim::MonitorConfig config;
  std::string error;
  Check(lf::BuildTwinConfig(recording, &config, &error), "twin built " + error);
  lf::update_tool::VirtualMonitorSetup setup(config);
  lf::test::PackagePlan plan;
  plan.image1Version = lf::sim::VersionWords{10005, 0, 10007};
  plan.image2Length = 4096 + 2000;
  lf::test::WrittenPackage written;
  Check(lf::test::WritePackageFile("/tmp/twin.pnu", config.model, "100021000110003", plan,
                                   &written) == lf::kResultOk,
        "package for the twin written");
  lf::update_tool::UpdateRoad road("/tmp/twin.pnu", setup,
                                   []() -> std::optional<std::string> { return "/tmp/lumaflash"; });
  const lf::ResultCode result = road.Run();
  Check(result == lf::kResultOk, "the twin takes the whole update");
  Check(setup.monitor().RunningVersion() == (lf::sim::VersionWords{10005, 10001, 10007}),
        "the twin runs the new version");
}

}  // namespace

int main() {
  lf::sim::MonitorConfig config;
  config.serial = "VM000777";
  config.settingB8 = 0;
  config.blockSize = 512;
  config.blockCount = 1024;
  lf::sim::EmulatedBus bus;
  std::shared_ptr<lf::sim::EmulatedMonitor> monitor = bus.AddMonitor(config);
  lf::sim::UhidBridge bridge(bus);
  std::string error;
  if (!bridge.Start(&error)) {
    std::printf("FAIL uhid bridge: %s\n", error.c_str());
    return 1;
  }
  Check(WaitForHidraw(10000), "the monitor shows as a hidraw node");
  const std::vector<std::uint8_t> before = Observe(*monitor);
  monitor->ClearJournal();

  const int status = std::system("/bin/lumaflash-hid record -o /tmp/monitor.json");
  Check(status == 0, "lumaflash-hid record through hidraw");

  Check(Observe(*monitor) == before, "the monitor's whole state is as it was");
  bool onlySelections = true;
  for (const lf::sim::JournalEntry& entry : monitor->Journal()) {
    onlySelections = onlySelections && (entry.direction == lf::sim::Direction::kGet ||
                                        entry.usage == lf::sim::usage::kBlockHeader);
  }
  Check(onlySelections && !monitor->Journal().empty(),
        "no write but the block channel's read selection reached the monitor");
  bridge.Stop();

  lf::Recording recording;
  Check(ReadRecording("/tmp/monitor.json", &recording), "the recording reads back");
  CheckRecording(recording, *monitor);
  UpdateTwin(recording);

  std::printf("%s\n",
              g_failures == 0 ? "vmtest_record: all checks passed" : "vmtest_record: FAILED");
  return g_failures == 0 ? 0 : 1;
}
