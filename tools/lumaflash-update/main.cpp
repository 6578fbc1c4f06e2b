// lumaflash-update [--emulated] FILE.pnu: updates the firmware of the one connected monitor,
// or of the built-in emulated monitor when none is connected (or when asked to).
// Exit status: 0 updated, 1 a failure (its code is printed), 2 a usage error.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/lumaflash-update/emulated_monitor_setup.h"
#include "tools/lumaflash-update/update_options.h"
#include "tools/lumaflash-update/update_output.h"
#include "tools/lumaflash-update/update_road.h"

namespace {

// How long a real monitor may take to come back after the user's power cycle.
constexpr std::int64_t kPowerCycleTimeoutMs = 10 * 60 * 1000;

int RunOnEmulatedMonitor(const lf::update_tool::UpdateOptions& options) {
  lf::update_tool::PrintEmulatedNotice(options.emulated);
  lf::update_tool::EmulatedMonitorSetup emulated;
  const lf::ResultCode code = lf::update_tool::UpdateRoad(options.file, emulated).Run();
  lf::update_tool::PrintVirtualTime(emulated.ElapsedMs());
  return code == lf::kResultOk ? 0 : 1;
}

int RunOnRealMonitor(const lf::update_tool::UpdateOptions& options) {
  lf::update_tool::UserPowerCycle user(kPowerCycleTimeoutMs);
  lf::update_tool::ConsoleConfirmation consent(stdin, stdout);
  lf::update_tool::UpdateRoad road(options.file, user);
  road.SetConfirmation(&consent);
  return road.Run() == lf::kResultOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  lf::update_tool::UpdateOptions options;
  std::string error;
  if (!lf::update_tool::ParseUpdateOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "lumaflash-update: %s\n", error.c_str());
    lf::update_tool::PrintUsage(stderr);
    return 2;
  }
  if (options.emulated || !lf::update_tool::RealBusHasMonitor()) {
    return RunOnEmulatedMonitor(options);
  }
  return RunOnRealMonitor(options);
}
