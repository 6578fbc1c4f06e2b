// The whole road of the host against a hostile monitor: every exchange is answered from
// the input (see exchange_script.h), in virtual time, and the program is started twice so
// that the second run resumes what the first left. Aborts on a wait or an exchange loop
// past its bound, a result code outside the table, or a backup file that does not load;
// the sanitizers catch the rest.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/hostile_monitor/bounded_clock.h"
#include "fuzz/hostile_monitor/hostile_bus.h"
#include "fuzz/hostile_monitor/road_fixture.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lf::fuzz::RoadFixture::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lf::fuzz;
  BoundedClock clock(kRunLimitMs);
  lf::InstallClock(&clock);
  {
    HostileBus bus(std::span<const std::uint8_t>(data, size), kRunExchangeLimit);
    lf::hid::InstallHidBus(&bus);
    bool started = false;
    RoadFixture::Get().RunPrograms(
        [&] {
          clock.RestartLimit(kRunLimitMs);
          bus.RestartCount();
          if (started) {
            bus.UserAction();
          }
          started = true;
        },
        [&] { bus.UserAction(); });
    lf::hid::InstallHidBus(nullptr);
  }
  lf::InstallClock(nullptr);
  return 0;
}
