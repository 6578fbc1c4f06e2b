// Ctrl-C and SIGTERM while lumaflash-update writes a monitor, with the signals raised in
// this process: a real monitor is stopped only by a second Ctrl-C soon after the first (the
// first only explains), the demo by the first, and SIGTERM at once; while the tool waits
// for the user's power cycle, nothing is written and the next Ctrl-C stops the wait.
#include "tools/lumaflash-update/interrupt_watch.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tools/lumaflash-update/power_cycle.h"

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

TEST(InterruptWatchTest, TheWaitForThePowerCycleEndsAtTheNextCtrlC) {
  InterruptWatch watch(/*askTwice=*/true);
  std::raise(SIGINT);
  EXPECT_FALSE(watch.StopWanted()) << "the first Ctrl-C while writing only explains";
  watch.WritingEnded();
  EXPECT_FALSE(watch.StopWanted()) << "a Ctrl-C from the writing does not end the wait";
  int asked = 0;
  UserPowerCycle wait(/*timeoutMs=*/10 * 60 * 1000, [&] {
    if (++asked == 2) {
      std::raise(SIGINT);
    }
    return watch.StopWanted();
  });
  EXPECT_FALSE(wait.AwaitMonitorBack("KT304A", "20260001"));
  EXPECT_EQ(asked, 2) << "the wait ends at the first question after the Ctrl-C";
}

}  // namespace
}  // namespace lf::update_tool
