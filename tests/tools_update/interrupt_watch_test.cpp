// Ctrl-C and SIGTERM while lumaflash-update writes a monitor, with the signals raised in
// this process: a real monitor is stopped only by a second Ctrl-C soon after the first (the
// first only explains), the demo by the first, and SIGTERM at once.
#include "tools/lumaflash-update/interrupt_watch.h"

#include <gtest/gtest.h>

#include <csignal>

namespace lf::update_tool {
namespace {

TEST(InterruptWatchTest, ARealMonitorStopsOnlyAtASecondCtrlC) {
  InterruptWatch watch(/*askTwice=*/true);
  EXPECT_FALSE(watch.Interrupted());
  EXPECT_FALSE(watch.StopWanted());
  std::raise(SIGINT);
  EXPECT_TRUE(watch.Interrupted());
  EXPECT_FALSE(watch.StopWanted()) << "the first Ctrl-C only explains";
  EXPECT_FALSE(watch.StopWanted());
  std::raise(SIGINT);
  EXPECT_TRUE(watch.StopWanted());
  EXPECT_TRUE(watch.StopWanted()) << "once stopping, it stays so";
}

TEST(InterruptWatchTest, TheDemoStopsAtTheFirstCtrlCAndSigtermStopsAtOnce) {
  {
    InterruptWatch demo(/*askTwice=*/false);
    std::raise(SIGINT);
    EXPECT_TRUE(demo.StopWanted());
  }
  InterruptWatch real(/*askTwice=*/true);
  std::raise(SIGTERM);
  EXPECT_TRUE(real.Interrupted());
  EXPECT_TRUE(real.StopWanted());
}

}  // namespace
}  // namespace lf::update_tool
