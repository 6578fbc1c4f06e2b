// The loader channel on a monitor in update mode, and the loader request with its fixed
// ten-second wait.
#include "protocol/loader_channel.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "protocol/monitor_usages.h"
#include "protocol/presence_commands.h"
#include "tests/protocol/command_fixture.h"
#include "updatefile/negative_byte_sum.h"

namespace lf::testing {
namespace {

class LoaderTest : public CommandTest {
 protected:
  // A monitor switched to its loader, opened on its update-mode interface.
  CHidWin* ConnectInUpdateMode(const sim::MonitorConfig& config = {}) {
    // The monitor is first asked to switch while still in normal mode. The simulated clock is then
    // moved on by the configured arrival delay so that the loader has come up. Only after that
    // does Reopen find the update-mode interface, so this order must be kept.
    CHidWin* device = Connect(config);
    EXPECT_EQ(RequestUpdateMode(device, nullptr, nullptr), kResultOk);
    clock_.clock().AdvanceMs(config.updateModeArriveMs);
    return Reopen(sim::MonitorMode::kUpdate);
  }

  // The counter is shared by every progress callback in the fixture, so each loop iteration resets
  // its steps to 0 before counting.
  StepCounter counter_;
  ProgressRecord record_{&counter_, 0, 0};
};

TEST_F(LoaderTest, UpdateModeRequestWaitsTenSecondsInHundredSteps) {
  // The same wait and step count must hold whether the request's exchange succeeds or fails; only
  // the returned code changes with the failure.
  for (const bool fail : {false, true}) {
    CHidWin* device = Connect();
    counter_.steps = 0;
    if (fail) {
      // This makes the first exchange after this point fail, which here is the request's own Set.
      FailExchangeFromNow(1);
    }
    const std::int64_t before = Now();
    EXPECT_EQ(RequestUpdateMode(device, StepCounter::Count, &record_),
              fail ? kErrNoResponse : kResultOk);
    // 10000 ms spread over 100 progress steps comes to 100 ms per step, and the full wait is kept
    // even after a failed exchange.
    EXPECT_EQ(Now() - before, 10000) << fail;
    EXPECT_EQ(counter_.steps, 100) << fail;
    // The request is a single Set on the channel page, with no read-back while waiting.
    EXPECT_EQ(Exchanges(), (std::vector{Set(usage::kPageChannel, usage::kUpdateModeRequest)}));
  }
}

TEST_F(LoaderTest, TheMonitorComesBackWithTheMarker) {
  CHidWin* device = ConnectInUpdateMode();
  ASSERT_NE(device, nullptr);
  bool updateMode = false;
  EXPECT_EQ(IsUpdateMode(device, &updateMode), kResultOk);
  EXPECT_TRUE(updateMode);
}

TEST_F(LoaderTest, RegionOfChunksAndItsChecksums) {
  CHidWin* device = ConnectInUpdateMode();
  ASSERT_NE(device, nullptr);
  std::vector<std::uint8_t> image(1024);
  // The image bytes count up from 3 as 8-bit values, so they wrap past 255 back to 0 and repeat
  // over the 1024 bytes.
  std::iota(image.begin(), image.end(), std::uint8_t{3});

  // The commands go in this order: target, prepare, begin region, address, and then two 512-byte
  // chunks that together cover the whole image.
  EXPECT_EQ(SelectLoaderTarget(device, 1), kResultOk);
  EXPECT_EQ(LoaderPrepare(device), kResultOk);
  EXPECT_EQ(LoaderBeginRegion(device), kResultOk);
  EXPECT_EQ(LoaderSetAddress(device, 0x12000000), kResultOk);
  EXPECT_EQ(LoaderWriteChunk(device, image.data()), kResultOk);
  EXPECT_EQ(LoaderWriteChunk(device, image.data() + 512), kResultOk);
  std::uint16_t regionSum = 0;
  std::uint16_t imageSum = 0;
  EXPECT_EQ(LoaderReadRegionSum(device, &regionSum), kResultOk);
  // The region sum covers both chunks written since the region began, so it equals the negative
  // byte sum of all 1024 bytes.
  EXPECT_EQ(regionSum, NegativeByteSum(image));

  const auto page = usage::kPageChannel;
  EXPECT_EQ(Exchanges(),
            (std::vector{Set(page, usage::kLoaderTarget), Set(page, usage::kLoaderPrepare),
                         Set(page, usage::kLoaderBeginRegion), Set(page, usage::kLoaderAddress),
                         Set(page, usage::kLoaderChunk), Set(page, usage::kLoaderChunk),
                         Get(page, usage::kLoaderRegionSum)}));
  const std::vector<std::vector<std::uint8_t>> writes = Writes();
  // Target 1 is written as value 1, prepare as 2 and begin-region as 0.
  EXPECT_EQ(writes[0], ValueBytes(1));
  EXPECT_EQ(writes[1], ValueBytes(2));
  EXPECT_EQ(writes[2], ValueBytes(0));
  // 0x12000000 has zero low 24 bits, so all four written bytes are 0 and the top byte 0x12 is
  // dropped.
  EXPECT_EQ(writes[3], (std::vector<std::uint8_t>{0, 0, 0, 0})) << "the low 24 bits only";
  // A chunk travels as its 512 raw bytes, with no header or value encoding.
  EXPECT_EQ(writes[4], std::vector<std::uint8_t>(image.begin(), image.begin() + 512));

  EXPECT_EQ(LoaderReadImageSum(device, &imageSum), kResultOk);
  EXPECT_EQ(imageSum, NegativeByteSum(image));
  // The flash of target 1 must start with the image bytes exactly, though it may be longer than
  // the image.
  const std::vector<std::uint8_t> flash = monitor_->LoaderFlash(1);
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));

  // Mark() clears what has been recorded so far, so the next check sees only the following write.
  Mark();
  EXPECT_EQ(LoaderSetAddress(device, 0xAB030201), kResultOk);
  // 0xAB030201 is sent low byte first as 01 02 03, and the fourth byte is 0 because 0xAB lies
  // above bit 24.
  EXPECT_EQ(Writes(), (std::vector<std::vector<std::uint8_t>>{{0x01, 0x02, 0x03, 0}}));
}

TEST_F(LoaderTest, LoaderTargetChoice) {
  sim::MonitorConfig config;
  config.loaderTargetSelect = false;
  CHidWin* device = ConnectInUpdateMode(config);
  ASSERT_NE(device, nullptr);
  // Without a target-select control, target 0 gives a missing-usage error, while target 2 is
  // rejected as invalid; neither sends an exchange.
  EXPECT_EQ(SelectLoaderTarget(device, 0), kErrMissingUsage);
  EXPECT_EQ(SelectLoaderTarget(device, 2), kErrInvalid);
  EXPECT_TRUE(Exchanges().empty());
  // A null device is reported as no response, before any target checks.
  EXPECT_EQ(SelectLoaderTarget(nullptr, 0), kErrNoResponse);
}

TEST_F(LoaderTest, RestartStepsAlwaysWaitAndStepStep2) {
  for (const bool fail : {false, true}) {
    CHidWin* device = ConnectInUpdateMode();
    ASSERT_NE(device, nullptr);
    counter_.steps = 0;
    // Step 1 runs before the failure is armed, so only step 2's Set is made to fail.
    EXPECT_EQ(LoaderRestartStep1(device), kResultOk);
    if (fail) {
      FailExchangeFromNow(1);
    }
    const std::int64_t before = Now();
    // Step 2 returns ok even when its exchange fails, and it still waits 6400 ms in 80 steps,
    // which is 80 ms per step.
    EXPECT_EQ(LoaderRestartStep2(device, StepCounter::Count, &record_), kResultOk);
    EXPECT_EQ(Now() - before, 6400);
    EXPECT_EQ(counter_.steps, 80);
    // A failed Set is still recorded as an exchange, so both restart writes appear in every
    // iteration.
    EXPECT_EQ(Exchanges(), (std::vector{Set(usage::kPageChannel, usage::kLoaderRestart1),
                                        Set(usage::kPageChannel, usage::kLoaderRestart2)}));
  }
}

TEST_F(LoaderTest, FailuresAndMissingArguments) {
  CHidWin* device = ConnectInUpdateMode();
  ASSERT_NE(device, nullptr);
  std::uint16_t sum = 0;
  // A null data or output pointer is rejected as invalid before any exchange is made.
  EXPECT_EQ(LoaderWriteChunk(device, nullptr), kErrInvalid);
  EXPECT_EQ(LoaderReadRegionSum(device, nullptr), kErrInvalid);
  EXPECT_EQ(LoaderReadImageSum(device, nullptr), kErrInvalid);
  const std::vector<std::uint8_t> chunk(512, 1);
  using Command = std::function<ResultCode(CHidDevice*)>;
  // Every command listed here turns both a null device and a failed first exchange into no
  // response. Restart step 2 is left out because a failed exchange still returns ok for it.
  const Command commands[] = {
      LoaderPrepare,
      [](CHidDevice* d) { return LoaderSetAddress(d, 0); },
      [&chunk](CHidDevice* d) { return LoaderWriteChunk(d, chunk.data()); },
      LoaderRestartStep1,
      [&sum](CHidDevice* d) { return LoaderReadRegionSum(d, &sum); },
      LoaderBeginRegion,
      [&sum](CHidDevice* d) { return LoaderReadImageSum(d, &sum); },
      [](CHidDevice* d) { return SelectLoaderTarget(d, 0); },
      [](CHidDevice* d) { return RequestUpdateMode(d, nullptr, nullptr); },
  };
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    EXPECT_EQ(commands[i](nullptr), kErrNoResponse) << i;
    // The failure is armed again before each device call, since every call needs its own first
    // exchange to fail.
    FailExchangeFromNow(1);
    EXPECT_EQ(commands[i](device), kErrNoResponse) << i;
  }
  // A null device does make step 2 report no response, unlike a failed exchange.
  EXPECT_EQ(LoaderRestartStep2(nullptr, nullptr, nullptr), kErrNoResponse);
}

}  // namespace
}  // namespace lf::testing
