// The handshake, the identify mark and the end of block mode, with their waits.
#include "protocol/monitor_control.h"

#include "protocol/monitor_usages.h"
#include "tests/protocol/command_fixture.h"

namespace lf::testing {
namespace {

using ControlTest = CommandTest;

// The handshake reads the value and acts only when it is 1. It then writes 2 and re-reads up to 20
// times, waiting 1000 ms after each read that still shows 1. For example, busyReads 2 gives three
// reads after the write and 2000 ms. Twenty busy reads give 20000 ms and then no response.
TEST_F(ControlTest, HandshakeAnswersAndWaitsForTheMonitorToClearIt) {
  const Exchange read = Get(usage::kPageHandshake, usage::kHandshake);
  const Exchange write = Set(usage::kPageHandshake, usage::kHandshake);
  struct Case {
    const char* what;
    std::uint32_t initial;
    int busyReads;
    ResultCode result;
    std::vector<Exchange> exchanges;
    std::int64_t waitMs;
  };
  std::vector<Exchange> neverClears = {read, write};
  // This list holds one read, the write, and then 20 re-reads, which is the longest sequence the
  // handshake makes.
  neverClears.insert(neverClears.end(), 20, read);
  const Case cases[] = {
      {"already clear", 0, 0, kResultOk, {read}, 0},
      {"another value", 3, 0, kResultOk, {read}, 0},
      {"clears at once", 1, 0, kResultOk, {read, write, read}, 0},
      {"clears on the third read", 1, 2, kResultOk, {read, write, read, read, read}, 2000},
      {"clears on the 20th read", 1, 19, kResultOk, neverClears, 19000},
      {"never clears", 1, 1000, kErrNoResponse, neverClears, 20000},
  };
  for (const Case& c : cases) {
    sim::MonitorConfig config;
    config.handshakeInitial = c.initial;
    config.handshakeBusyReads = c.busyReads;
    CHidWin* device = Connect(config);
    const std::int64_t before = Now();
    EXPECT_EQ(RunHandshake(device), c.result) << c.what;
    EXPECT_EQ(Exchanges(), c.exchanges) << c.what;
    EXPECT_EQ(Now() - before, c.waitMs) << c.what;
    // Whenever the handshake wrote, its single write carries the value 2.
    if (c.exchanges.size() > 1) {
      EXPECT_EQ(Writes().front(), ValueBytes(2)) << c.what;
    }
  }
}

TEST_F(ControlTest, HandshakeFailures) {
  sim::MonitorConfig config;
  config.handshake = false;
  EXPECT_EQ(RunHandshake(Connect(config)), kErrMissingUsage);
  EXPECT_EQ(RunHandshake(nullptr), kErrNoResponse);
  // Failing the first read, the write or the first re-read each ends the handshake with no
  // response.
  for (std::uint64_t failing = 1; failing <= 3; ++failing) {
    CHidWin* device = Connect();
    FailExchangeFromNow(failing);
    EXPECT_EQ(RunHandshake(device), kErrNoResponse) << "exchange " << failing;
  }
}

TEST_F(ControlTest, IdentifyMarkDependsOnTheBlockChannel) {
  struct Case {
    bool blockChannel;
    bool on;
    std::vector<std::vector<std::uint8_t>> writes;
    std::int64_t waitMs;
  };
  // 0x8000 is always written first. Switching the mark on then writes 0x4000 at once on a monitor
  // with a block channel, and otherwise 0x10 with a 300 ms wait.
  const Case cases[] = {
      {true, true, {ValueBytes(0x8000), ValueBytes(0x4000)}, 0},
      {false, true, {ValueBytes(0x8000), ValueBytes(0x10)}, 300},
      {true, false, {ValueBytes(0x8000)}, 0},
      {false, false, {ValueBytes(0x8000)}, 0},
  };
  for (const Case& c : cases) {
    sim::MonitorConfig config;
    config.blockChannel = c.blockChannel;
    CHidWin* device = Connect(config);
    const std::int64_t before = Now();
    EXPECT_EQ(SetIdentifyMark(device, c.on), kResultOk);
    EXPECT_EQ(Writes(), c.writes) << c.blockChannel << c.on;
    EXPECT_EQ(Now() - before, c.waitMs);
  }
  CHidWin* device = Connect();
  FailExchangeFromNow(1);
  EXPECT_EQ(SetIdentifyMark(device, true), kResultOk) << "the first write's outcome is ignored";
  // With the second exchange made to fail, the failure is reported, unlike a failure of the first
  // write.
  FailExchangeFromNow(2);
  EXPECT_EQ(SetIdentifyMark(device, true), kErrNoResponse);
  EXPECT_EQ(SetIdentifyMark(nullptr, true), kErrNoResponse);
}

TEST_F(ControlTest, FinishBlockModeWrites255) {
  CHidWin* device = Connect();
  EXPECT_EQ(FinishBlockMode(device), kResultOk);
  EXPECT_TRUE(monitor_->BlockModeFinished());
  EXPECT_EQ(Writes(), std::vector<std::vector<std::uint8_t>>{ValueBytes(255)});
  FailExchangeFromNow(1);
  // Finishing block mode reports kErrFailed, not no response, both for a failed exchange and for a
  // null device.
  EXPECT_EQ(FinishBlockMode(device), kErrFailed);
  EXPECT_EQ(FinishBlockMode(nullptr), kErrFailed);
}

}  // namespace
}  // namespace lf::testing
