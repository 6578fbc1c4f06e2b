// Runs inside a VM whose kernel has hidraw and uhid: one full update through the real kernel.
// The emulated monitor is served as a uhid device; the tool's side finds it on the Linux
// bus, talks to it through hidraw and applies a package with all three sub-images, in real
// time, with the update and backup files in /tmp. Exits non-zero on any failed check.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/result_codes.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_identity.h"
#include "session/update_bookkeeping.h"
#include "session/version_text.h"
#include "sim/emulated_bus.h"
#include "sim/uhid_bridge.h"
#include "tests/transfer/package_writer.h"
#include "tests/transfer/sim_rig.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "transfer/transfer_procedure.h"
#include "updatefile/file_check.h"
#include "updatefile/update_file_store.h"
#include "updatefile/update_store.h"

namespace {

// Counts failed checks; main's exit code depends on it.
int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  // Flushes each line so earlier results show even if a later step hangs or the process is killed.
  std::fflush(stdout);
  if (!ok) {
    ++g_failures;
  }
}

std::string Code(lf::ResultCode code) {
  char text[11];
  lf::FormatResultCode(code, text);
  return text;
}

// The monitor's normal interface as the tool finds it on the Linux bus.
lf::CHidDevice* WaitForMonitor(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    lf::CHidWin* device = nullptr;
    // AddDevices returns how many normal-class devices it listed, and only when there is at least
    // one is the first fetched.
    if (lf::AddDevices(lf::kClassNormal) > 0 &&
        lf::GetDevice(lf::kClassNormal, 0, &device) == lf::kResultOk) {
      return device;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

// True when the flash begins with the image's bytes; a flash shorter than the image fails instead
// of being read past its end.
bool FlashHolds(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& image) {
  return flash.size() >= image.size() && std::memcmp(flash.data(), image.data(), image.size()) == 0;
}

}  // namespace

int main() {
  const lf::sim::MonitorConfig config = lf::test::QuickMonitor();
  lf::sim::EmulatedBus bus;
  std::shared_ptr<lf::sim::EmulatedMonitor> emulated = bus.AddMonitor(config);
  lf::sim::UhidBridge bridge(bus);
  std::string error;
  if (!bridge.Start(&error)) {
    std::printf("FAIL uhid bridge: %s\n", error.c_str());
    return 1;
  }

  lf::MonitorIdentity monitor;
  monitor.SetDevice(WaitForMonitor(10000));
  Check(monitor.device() != nullptr, "monitor found on the Linux bus through hidraw");
  if (monitor.device() == nullptr) {
    return 1;
  }
  const std::string program = "/tmp/lumaflash";
  // The same path source goes to the engine context and to the bookkeeping, so both place their
  // files under /tmp.
  const lf::ExecutablePathSource path = [program]() -> std::optional<std::string> {
    return program;
  };
  lf::GetEngineContext().executablePath = path;

  lf::BackupRecord backup;
  lf::UpdateBookkeeping bookkeeping(monitor, backup, path);
  // The capture fills backup, whose record is handed to RunUpdate below.
  Check(bookkeeping.CaptureMonitorSettings() == lf::kResultOk, "capture into /tmp/.backup");

  lf::test::PackagePlan plan;
  plan.image1Version = lf::sim::VersionWords{10005, 0, 10007};
  plan.image1Length = 3000;
  plan.image2Length = 4096 + 2000;
  plan.image3Length = 4096 + 1000;
  lf::test::WrittenPackage written;
  // The prior version digits feed the package writer and the file check, and are later merged into
  // the expected version.
  const std::string previous = monitor.GetVersionDigits(1);
  Check(lf::test::WritePackageFile("/tmp/update.pnu", monitor.GetModelName(), previous, plan,
                                   &written) == lf::kResultOk,
        "package with sub-images 1, 2 and 3 written");
  lf::FileHandle package{};
  // On success, the check fills package, the handle that RunUpdate consumes.
  const lf::ResultCode checked = lf::CheckUpdateFile(lf::UpdateFileStore(), "/tmp/update.pnu",
                                                     monitor.GetModelName(), previous, &package);
  Check(checked == lf::kResultOk, "file check " + Code(checked));

  const auto started = std::chrono::steady_clock::now();
  lf::ProgressRecord record;
  // Runs in real time through the kernel; the elapsed seconds go into the check message.
  const lf::ResultCode result = lf::RunUpdate(monitor.device(), &record, package, backup.record);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  Check(result == lf::kResultOk,
        "update through hidraw: " + Code(result) + " after " + std::to_string(seconds) + " s");
  Check(lf::GetEngineContext().stage == lf::StageComplete, "stage code 1000");
  Check(FlashHolds(emulated->BlockFlash(), written.images[1].bytes), "sub-image 1 in flash");
  Check(FlashHolds(emulated->LoaderFlash(0), written.images[2].bytes), "sub-image 2 in flash");
  Check(FlashHolds(emulated->LoaderFlash(1), written.images[3].bytes), "sub-image 3 in flash");
  // The mode switches during the update change the device, so the identity is pointed at the
  // current update device before the version is read.
  monitor.SetDevice(lf::GetCurrentUpdateDevice());
  const std::string reported = monitor.GetVersionDigits(1);
  // The plan's image 1 version leaves its middle word 0, so the expected text is merged with the
  // prior digits rather than taken whole.
  Check(reported == lf::MergeVersion(written.targetVersion, previous),
        "the monitor reports the target version: " + reported);

  // Releases the listed devices before the bridge takes the uhid device away.
  lf::RemoveDevices(lf::kClassAll);
  bridge.Stop();
  std::printf("%s\n",
              g_failures == 0 ? "vmtest_update: all checks passed" : "vmtest_update: FAILED");
  return g_failures == 0 ? 0 : 1;
}
