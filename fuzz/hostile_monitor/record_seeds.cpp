// hostile_monitor_seeds OUTDIR [SCENARIO]: records the scripts of whole updates against the
// emulated monitor, for the fuzzer to start from: a good update, one whose monitor must be
// power-cycled after its loader, and one whose cable is pulled in the middle and plugged
// in again for the next start.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/hostile_monitor/bounded_clock.h"
#include "fuzz/hostile_monitor/presentations.h"
#include "fuzz/hostile_monitor/recording_bus.h"
#include "fuzz/hostile_monitor/road_fixture.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"

namespace {

using namespace lf::fuzz;

// One seed to record. `configure` edits the seed config before the monitor exists, `arm` acts on
// the live monitor before the first run, and `betweenRuns` is called before every run except the
// first.
struct Scenario {
  const char* name;
  std::function<void(lf::sim::MonitorConfig&)> configure;
  std::function<void(lf::sim::EmulatedMonitor&)> arm;
  // Between two starts of the program.
  std::function<void(lf::sim::EmulatedMonitor&)> betweenRuns;
};

// Installs a bounded clock and a recording bus globally, runs the fixture's programs and returns
// the script. The inner block destroys the bus and emulated monitor before the clock is
// uninstalled, and the bus is uninstalled before its script is taken.
std::vector<std::uint8_t> Record(const Scenario& scenario, std::vector<lf::ResultCode>* results) {
  BoundedClock clock(kRunLimitMs);
  lf::InstallClock(&clock);
  std::vector<std::uint8_t> script;
  {
    lf::sim::MonitorConfig config = SeedMonitor();
    scenario.configure(config);
    lf::sim::EmulatedBus emulated;
    auto monitor = emulated.AddMonitor(config);
    scenario.arm(*monitor);
    RecordingBus bus(emulated, monitor, kSeedNormal, kSeedLoader);
    lf::hid::InstallHidBus(&bus);
    int run = 0;
    *results = RoadFixture::Get().RunPrograms(
        [&] {
          // Each start of the program gets its own full time limit, not the rest of the previous
          // one.
          clock.RestartLimit(kRunLimitMs);
          // The first call sees 0, so only the second and later starts mark a user action and call
          // betweenRuns, for example plugging the cable back in.
          if (run++ > 0) {
            bus.BeginUserAction();
            scenario.betweenRuns(*monitor);
          }
        },
        [&] {
          // The mark goes into the script before the power cycle, so replay sees the user's hands
          // before the monitor vanishes.
          bus.BeginUserAction();
          monitor->PowerCycle();
        });
    lf::hid::InstallHidBus(nullptr);
    script = bus.Script();
  }
  lf::InstallClock(nullptr);
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: hostile_monitor_seeds OUTDIR [SCENARIO]\n");
    return 2;
  }
  const auto nothing = [](lf::sim::EmulatedMonitor&) {};
  // Each name is both the output file name and the key matched against the optional SCENARIO
  // argument.
  const std::vector<Scenario> scenarios = {
      {"good_update", [](lf::sim::MonitorConfig&) {}, nothing, nothing},
      {"power_cycle", [](lf::sim::MonitorConfig& c) { c.returnsAfterLoader = false; }, nothing,
       nothing},
      {"pulled_and_resumed", [](lf::sim::MonitorConfig&) {},
       [](lf::sim::EmulatedMonitor& m) { m.SetFaults({.disconnectAtExchange = 70}); },
       [](lf::sim::EmulatedMonitor& m) { m.Plug(); }},
  };
  for (const Scenario& scenario : scenarios) {
    // With a SCENARIO argument only the matching entry is recorded. An unknown name records
    // nothing and still exits with 0.
    if (argc == 3 && std::string(argv[2]) != scenario.name) {
      continue;
    }
    std::vector<lf::ResultCode> results;
    const std::vector<std::uint8_t> script = Record(scenario, &results);
    const std::string path = std::string(argv[1]) + "/" + scenario.name;
    for (const lf::ResultCode code : results) {
      char text[11];
      lf::FormatResultCode(code, text);
      std::printf("%s: run ended with %s\n", scenario.name, text);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(script.data()),
              static_cast<std::streamsize>(script.size()));
    std::printf("%s: %zu bytes\n", path.c_str(), script.size());
    // A write failure is noticed only after the size is printed, and it stops the remaining
    // scenarios with exit code 1.
    if (!out) {
      return 1;
    }
  }
  return 0;
}
