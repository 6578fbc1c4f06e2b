#include "tests/vm_cable/cable_rig.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "session/version_text.h"
#include "sim/emulated_bus.h"
#include "sim/uhid_bridge.h"
#include "tests/transfer/package_writer.h"
#include "tests/transfer/sim_rig.h"

namespace lf::vmtest {

namespace {

// The runner puts the tool in /bin; it runs from /tmp, so that its backup file lies there.
constexpr const char* kInstalledTool = "/bin/lumaflash-update";
constexpr const char* kTool = "/tmp/lumaflash-update";
constexpr const char* kPackage = "/tmp/update.pnu";
constexpr const char* kBackup = "/tmp/.backup";
constexpr int kMaxRuns = 3;
// A cut plugged in again after its run is plugged in at the latest this long after the pull.
constexpr int kLatestReplugMs = 20000;

// The last line of the tool's request for a power cycle: its user acts on it.
constexpr std::string_view kPowerCycleAsked =
    "Plug the power cord again after the lamp of the monitor disappears.";

// Passes the tool's output on to ours, and cycles the monitor's power as its user would
// each time the tool asks for that.
void PassOnOutput(int fd, sim::EmulatedMonitor& monitor) {
  std::string recent;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout);
    std::fflush(stdout);
    recent.append(buffer, static_cast<std::size_t>(n));
    if (recent.find(kPowerCycleAsked) != std::string::npos) {
      recent.clear();
      monitor.PowerOff();
      std::printf("---- power cord out\n");
      std::this_thread::sleep_for(std::chrono::seconds(2));
      monitor.PowerOn();
      std::printf("---- power cord in again\n");
      std::fflush(stdout);
    }
    if (recent.size() > 2 * kPowerCycleAsked.size()) {
      recent.erase(0, recent.size() - kPowerCycleAsked.size());
    }
  }
}

// One run of the tool in a process of its own, in English, the user's consent to the
// warning given on its command line; its exit status (-1 when it could not be started or
// was killed).
int RunTool(sim::EmulatedMonitor& monitor) {
  // Made before the fork: the child of a process with threads may only exec.
  char home[] = "HOME=/tmp";
  char runtime[] = "XDG_RUNTIME_DIR=/tmp";
  char language[] = "LC_ALL=C";
  char* environment[] = {home, runtime, language, nullptr};
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    execle(kTool, kTool, "--yes", kPackage, static_cast<char*>(nullptr), environment);
    _exit(127);
  }
  close(output[1]);
  if (child > 0) {
    PassOnOutput(output[0], monitor);
  }
  close(output[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// Has the monitor pull its cable right after the cut's exchange (at once, whatever the load
// on the machine), and puts the cable back after the cut's delay when it has one.
class CableWatcher {
 public:
  CableWatcher(sim::EmulatedMonitor& monitor, const CutPoint& cut)
      : monitor_(monitor), cut_(cut), journalStart_(monitor.Journal().size()) {
    monitor_.SetFaults({.disconnectAfter = {cut.page, cut.usage, cut.set, cut.nth}});
    thread_ = std::thread([this] { Watch(); });
  }
  ~CableWatcher() {
    stop_ = true;
    thread_.join();
    monitor_.SetFaults({});
  }
  // Also true when the run ended before the watch noticed the cut.
  bool pulled() { return pulled_ || Seen(); }
  bool plugged() const { return plugged_; }

 private:
  void Watch() {
    while (!stop_ && !pulled_) {
      if (Seen()) {
        pulled_ = true;
        std::printf("---- cable pulled at %s\n", cut_.name);
        std::fflush(stdout);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!pulled_) {
      return;
    }
    // A run that waits for the monitor instead of ending (told to power-cycle it) gets it
    // back as a user would, after the latest delay.
    const int delayMs = cut_.replugAfterMs > 0 ? cut_.replugAfterMs : kLatestReplugMs;
    const auto replug = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    while (!stop_ && std::chrono::steady_clock::now() < replug) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!stop_) {
      monitor_.Plug();
      plugged_ = true;
      std::printf("---- cable plugged in again after %d ms\n", delayMs);
      std::fflush(stdout);
    }
  }

  // Whether the journal shows the cut's exchange since the watcher armed it (the monitor
  // pulled the cable right after it).
  bool Seen() {
    int count = 0;
    const sim::Direction direction = cut_.set ? sim::Direction::kSet : sim::Direction::kGet;
    const std::vector<sim::JournalEntry> journal = monitor_.Journal();
    for (std::size_t i = journalStart_; i < journal.size(); ++i) {
      const sim::JournalEntry& entry = journal[i];
      if (entry.page == cut_.page && entry.usage == cut_.usage && entry.direction == direction &&
          entry.result == hid::TransferResult::kOk && ++count == cut_.nth) {
        return true;
      }
    }
    return false;
  }

  sim::EmulatedMonitor& monitor_;
  const CutPoint cut_;
  const std::size_t journalStart_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> pulled_{false};
  std::atomic<bool> plugged_{false};
  std::thread thread_;
};

bool FlashHolds(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& image) {
  return flash.size() >= image.size() && std::memcmp(flash.data(), image.data(), image.size()) == 0;
}

bool Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  return ok;
}

std::string VersionOf(const sim::VersionWords& words) {
  return test::VersionText(words);
}

}  // namespace

bool RunCut(const CutPoint& cut) {
  std::printf("== cut: %s\n", cut.name);
  std::fflush(stdout);
  std::filesystem::remove(kBackup);
  std::error_code copied;
  std::filesystem::copy_file(kInstalledTool, kTool,
                             std::filesystem::copy_options::overwrite_existing, copied);
  if (!Check(!copied, std::string("lumaflash-update in /tmp ") + copied.message())) {
    return false;
  }
  sim::EmulatedBus bus;
  const sim::MonitorConfig config = test::QuickMonitor();
  std::shared_ptr<sim::EmulatedMonitor> monitor = bus.AddMonitor(config);
  sim::UhidBridge bridge(bus);
  std::string error;
  if (!Check(bridge.Start(&error), "monitor served through uhid " + error)) {
    return false;
  }
  test::PackagePlan plan;
  plan.image1Version = sim::VersionWords{10005, 0, 10007};
  plan.image1Length = 3000;
  plan.image2Length = 4096 + 2000;
  plan.image3Length = 4096 + 1000;
  test::WrittenPackage written;
  const std::string previous = VersionOf(config.version);
  bool ok = Check(test::WritePackageFile(kPackage, config.model, previous, plan, &written) == 0,
                  "package with sub-images 1, 2 and 3");

  int status = -1;
  bool cutSeen = false;
  for (int run = 1; ok && run <= kMaxRuns && status != 0; ++run) {
    bool pulled = false;
    {
      // The cable goes once, in the first run that reaches the cut.
      std::unique_ptr<CableWatcher> watcher =
          cutSeen ? nullptr : std::make_unique<CableWatcher>(*monitor, cut);
      status = RunTool(*monitor);
      pulled = watcher != nullptr && watcher->pulled();
      if (pulled && !watcher->plugged()) {
        watcher.reset();
        monitor->Plug();
        std::printf("---- cable plugged in again after the run\n");
      }
    }
    cutSeen = cutSeen || pulled;
    Check(true, "run " + std::to_string(run) + " ended with exit status " + std::to_string(status) +
                    (pulled ? " (cable pulled in it)" : ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // udev settles the node
  }
  ok = Check(cutSeen, "the cable was pulled at the cut") && ok;
  ok = Check(status == 0, "the last run completed") && ok;
  ok = Check(FlashHolds(monitor->BlockFlash(), written.images[1].bytes), "sub-image 1 in flash") &&
       ok;
  ok =
      Check(FlashHolds(monitor->LoaderFlash(0), written.images[2].bytes), "sub-image 2 in flash") &&
      ok;
  ok =
      Check(FlashHolds(monitor->LoaderFlash(1), written.images[3].bytes), "sub-image 3 in flash") &&
      ok;
  const std::string running = VersionOf(monitor->RunningVersion());
  ok = Check(running == MergeVersion(written.targetVersion, previous),
             "the monitor runs the target version: " + running) &&
       ok;
  ok = Check(!std::filesystem::exists(kBackup), "no backup file left") && ok;
  const sim::MonitorSettings settings = monitor->Settings();
  ok = Check(settings.b8 == config.settingB8 && monitor->Setting54() == config.setting54 &&
                 monitor->Setting53() == config.setting53 &&
                 monitor->Setting45() == config.setting45,
             "the settings the update changed are back") &&
       ok;
  bridge.Stop();
  return ok;
}

int RunCuts(const char* program, const std::vector<CutPoint>& cuts) {
  int failed = 0;
  for (const CutPoint& cut : cuts) {
    if (!RunCut(cut)) {
      ++failed;
    }
  }
  std::printf("%s: %s\n", program, failed == 0 ? "all cuts passed" : "FAILED");
  return failed == 0 ? 0 : 1;
}

}  // namespace lf::vmtest
