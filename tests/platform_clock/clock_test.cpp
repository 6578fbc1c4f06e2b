/*
 * Tests the clock layer. Under virtual time, sleeps advance time and run scheduled actions at
 * their due times without real waiting. Stop flags bound to a thread cut that thread's sleeps
 * short and refuse later ones. The system clock runs actions on its timer thread, and a fast clock
 * shortens real waits. ScopedVirtualClock installs virtual time for a test's scope; tests without
 * it run on the system clock, and the fast-clock test installs and removes its own clock.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lf {
namespace {

// The clock starts at 1000, so the actions run at 1100, 1300 and 1900; the two due at 1300 run in
// the order they were scheduled.
TEST(VirtualClockTest, SleepAdvancesTimeAndRunsDueActionsAtTheirTimes) {
  ScopedVirtualClock scoped(1000);
  std::vector<std::pair<std::string, std::int64_t>> ran;
  ScheduleAfterMs(300, [&] { ran.emplace_back("b", NowMs()); });
  ScheduleAfterMs(100, [&] { ran.emplace_back("a", NowMs()); });
  ScheduleAfterMs(300, [&] { ran.emplace_back("c", NowMs()); });
  ScheduleAfterMs(900, [&] { ran.emplace_back("late", NowMs()); });

  EXPECT_TRUE(SleepMs(600000));  // ten minutes of virtual time, none of real time

  EXPECT_EQ(NowMs(), 1000 + 600000);
  std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"a", 1100}, {"b", 1300}, {"c", 1300}, {"late", 1900}};
  EXPECT_EQ(ran, expected);
}

// A second cancel of the same ID reports false. After 499 ms the action due at 500 still waits,
// and one more millisecond runs it.
TEST(VirtualClockTest, ActionsNotYetDueWaitAndCancelledOnesNeverRun) {
  ScopedVirtualClock scoped;
  int ran = 0;
  ScheduleAfterMs(500, [&] { ++ran; });
  ScheduledId cancelled = ScheduleAfterMs(200, [&] { ran += 100; });
  EXPECT_TRUE(CancelScheduled(cancelled));
  EXPECT_FALSE(CancelScheduled(cancelled));

  SleepMs(499);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(scoped.clock().PendingCount(), 1u);
  SleepMs(1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(scoped.clock().PendingCount(), 0u);
}

// The inner action, due at 100 + 50 = 150, still runs within the same 1000 ms sleep.
TEST(VirtualClockTest, AnActionMayScheduleAnotherThatFallsInTheSameSleep) {
  ScopedVirtualClock scoped;
  std::vector<std::int64_t> times;
  ScheduleAfterMs(100, [&] {
    times.push_back(NowMs());
    ScheduleAfterMs(50, [&] { times.push_back(NowMs()); });
  });
  SleepMs(1000);
  EXPECT_EQ(times, (std::vector<std::int64_t>{100, 150}));
}

// 200 actions fall due between 10 and 2000 ms while two threads sleep at once, and each must run
// exactly once. The main thread sleeps 100 × 10 ms and then 2000 ms, so time ends at 3000 or
// later.
TEST(VirtualClockTest, SleepsFromTwoThreadsAtOnceRunEveryActionOnce) {
  ScopedVirtualClock scoped;
  std::atomic<int> ran{0};
  for (int i = 1; i <= 200; ++i) {
    ScheduleAfterMs(i * 10, [&] { ran.fetch_add(1); });
  }
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) {
      SleepMs(15);
      NowMs();
    }
  });
  for (int i = 0; i < 100; ++i) {
    SleepMs(10);
  }
  worker.join();
  SleepMs(2000);
  EXPECT_EQ(ran.load(), 200);
  EXPECT_GE(NowMs(), 2000 + 1000);
}

// The worker's 60-second real sleep can end early only through the flag; after that, a 10 ms sleep
// is refused at once.
TEST(StopFlagTest, RaisedFlagEndsAndPreventsSleepsOfItsThreadOnly) {
  auto flag = std::make_shared<StopFlag>();
  std::atomic<bool> sleptFully{true};
  std::atomic<bool> laterSleepRefused{false};
  std::thread worker([&] {
    ScopedStopFlag bind(flag);
    sleptFully = SleepMs(60000);  // real time: only the stop can end this promptly
    laterSleepRefused = !SleepMs(10) && StopRequested();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(StopRequested());  // the test thread carries no flag
  flag->RequestStop();
  worker.join();
  EXPECT_FALSE(sleptFully);  // false only when the stop cut the sleep short
  EXPECT_TRUE(laterSleepRefused);
}

TEST(StopFlagTest, VirtualSleepOfAStoppedThreadDoesNotMoveTime) {
  ScopedVirtualClock scoped;
  auto flag = std::make_shared<StopFlag>();
  ScopedStopFlag bind(flag);
  EXPECT_TRUE(SleepMs(100));
  flag->RequestStop();
  EXPECT_FALSE(SleepMs(100));
  // The refused sleep left virtual time at 100.
  EXPECT_EQ(NowMs(), 100);
}

TEST(StopFlagTest, StopRaisedByAnActionCutsTheVirtualSleepShort) {
  ScopedVirtualClock scoped;
  auto flag = std::make_shared<StopFlag>();
  ScopedStopFlag bind(flag);
  ScheduleAfterMs(300, [&] { flag->RequestStop(); });
  bool ranLater = false;
  ScheduleAfterMs(400, [&] { ranLater = true; });
  EXPECT_FALSE(SleepMs(10000));
  // The sleep stops at 300, where the action raised the flag, so the action due at 400 does not
  // run.
  EXPECT_EQ(NowMs(), 300);
  EXPECT_FALSE(ranLater);
}

TEST(SystemClockTest, ScheduledActionRunsOnTheTimerThreadAfterItsDelay) {
  std::int64_t start = NowMs();
  std::atomic<std::int64_t> ranAt{-1};
  ScheduleAfterMs(30, [&] { ranAt = NowMs(); });
  ScheduledId cancelled = ScheduleAfterMs(20, [&] { ranAt = -2; });
  EXPECT_TRUE(CancelScheduled(cancelled));
  // Polls for up to about 5 s of real time.
  for (int i = 0; i < 500 && ranAt.load() == -1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(ranAt.load(), start + 30);
}

// At speed 100, the 5000 ms sleep takes about 50 real ms; the bound checked is 2500.
TEST(FastClockTest, WaitsOfTheClockPassSpeedTimesFasterInRealTime) {
  FastClock clock(100);
  InstallClock(&clock);
  const auto realStart = std::chrono::steady_clock::now();
  const std::int64_t start = NowMs();
  std::atomic<std::int64_t> ranAt{-1};
  ScheduleAfterMs(3000, [&] { ranAt = NowMs(); });
  EXPECT_TRUE(SleepMs(5000));
  const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - realStart)
                          .count();
  EXPECT_GE(NowMs(), start + 5000);
  for (int i = 0; i < 500 && ranAt.load() == -1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(ranAt.load(), start + 3000);
  // 5 s of the clock are 50 real ms; far less than the 5 s a system-clock sleep takes.
  EXPECT_LT(realMs, 2500);
  // A stopped thread's sleep is refused under this clock too, and the clock is removed afterwards.
  auto stop = std::make_shared<StopFlag>();
  ScopedStopFlag bound(stop);
  stop->RequestStop();
  EXPECT_FALSE(SleepMs(1000));
  InstallClock(nullptr);
}

}  // namespace
}  // namespace lf
