// The block channel: headers, 128-byte windows with a zero-padded last one, the block
// information, and what a failed window or an unusable block size gives.
#include "protocol/block_channel.h"

#include <numeric>

#include "protocol/monitor_usages.h"
#include "tests/protocol/command_fixture.h"

namespace lf::testing {
namespace {

using BlockTest = CommandTest;

// Counts upward from `first` and wraps past 255, since the elements are uint8_t; Pattern(3, 254)
// is 254, 255, 0.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// The header is the six text bytes, then the parameter low byte first, then two zero bytes;
// Header("AIC653", 0x0003) ends in 0x03, 0x00, 0, 0.
std::vector<std::uint8_t> Header(std::string_view text, std::uint16_t parameter) {
  std::vector<std::uint8_t> header(text.begin(), text.end());
  header.push_back(static_cast<std::uint8_t>(parameter));
  header.push_back(static_cast<std::uint8_t>(parameter >> 8));
  header.push_back(0);
  header.push_back(0);
  return header;
}

TEST_F(BlockTest, BlockTravelsAsHeaderAndPaddedWindows) {
  struct Case {
    std::uint32_t n;
    std::size_t windows;
  };
  // Windows are ceil(n / 128): 300 gives 128 + 128 + 44 bytes, the last padded with 84 zeros; 0
  // gives the header alone.
  for (const Case& c : {Case{300, 3}, Case{128, 1}, Case{129, 2}, Case{1, 1}, Case{0, 0}}) {
    // Each case connects a fresh monitor, whose journal holds only that case's exchanges.
    CHidWin* device = Connect();
    const std::vector<std::uint8_t> data = Pattern(c.n, 1);
    ASSERT_EQ(WriteBlock(device, 0x0003, data.data(), c.n), kResultOk) << c.n;
    const std::vector<std::vector<std::uint8_t>> writes = Writes();
    ASSERT_EQ(writes.size(), 1 + c.windows) << c.n;
    EXPECT_EQ(writes[0], Header("AIC653", 0x0003));
    std::vector<std::uint8_t> sent;
    for (std::size_t i = 1; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].size(), 128u) << c.n;
      sent.insert(sent.end(), writes[i].begin(), writes[i].end());
    }
    std::vector<std::uint8_t> expected = data;
    expected.resize(c.windows * 128, 0);
    EXPECT_EQ(sent, expected) << c.n;
    for (const Exchange& e : Exchanges()) {
      EXPECT_EQ(e.page, usage::kPageChannel);
    }
  }
}

TEST_F(BlockTest, BlockWrittenIsTheBlockReadBack) {
  CHidWin* device = Connect();
  const std::vector<std::uint8_t> data = Pattern(300, 7);
  ASSERT_EQ(WriteBlock(device, 1, data.data(), 300), kResultOk);
  // Filled with 0xEE, so any byte the read failed to fill would show in the comparison.
  std::vector<std::uint8_t> back(300, 0xEE);
  // Marked after the write, so Exchanges() below holds only the read: one header set and three
  // window gets for 300 bytes.
  Mark();
  ASSERT_EQ(ReadBlock(device, kBlockFirmware, 1, back.data(), 300), kResultOk);
  EXPECT_EQ(back, data);
  const Exchange window = Get(usage::kPageChannel, usage::kBlockWindow);
  EXPECT_EQ(Exchanges(),
            (std::vector{Set(usage::kPageChannel, usage::kBlockHeader), window, window, window}));
}

TEST_F(BlockTest, FailedWindowEndsTheTransfer) {
  CHidWin* device = Connect();
  const std::vector<std::uint8_t> data = Pattern(300, 1);
  // Exchange 1 (the header) passes and exchange 2 (the first window) is refused; the journal still
  // records both.
  FailExchangeFromNow(2);
  EXPECT_EQ(WriteBlock(device, 0, data.data(), 300), kErrNoResponse);
  EXPECT_EQ(Journal().size(), 2u) << "nothing is sent after the failed window";

  std::vector<std::uint8_t> back(300);
  // Fails the read's header; a value of 3 then fails its second window.
  FailExchangeFromNow(1);
  EXPECT_EQ(ReadBlock(device, kBlockFirmware, 0, back.data(), 300), kErrNoResponse);
  FailExchangeFromNow(3);
  EXPECT_EQ(ReadBlock(device, kBlockFirmware, 0, back.data(), 300), kErrNoResponse);
}

TEST_F(BlockTest, BadArguments) {
  CHidWin* device = Connect();
  std::uint8_t byte = 0;
  // Header text must be exactly six characters: both five and seven are rejected before anything
  // is sent.
  EXPECT_EQ(WriteBlockHeader(device, "AIC65", 0), kErrInvalid);
  EXPECT_EQ(WriteBlockHeader(device, "AIC6533", 0), kErrInvalid);
  EXPECT_EQ(WriteBlock(device, 0, nullptr, 1), kErrInvalid);
  EXPECT_EQ(ReadBlock(device, kBlockVersion, 0, nullptr, 1), kErrInvalid);
  EXPECT_TRUE(Exchanges().empty());
  // A null pointer with length 0 is accepted and sends the header only.
  EXPECT_EQ(WriteBlock(device, 0, nullptr, 0), kResultOk) << "an empty block is its header";
  // With valid arguments, a null device gives kErrNoResponse rather than kErrInvalid.
  EXPECT_EQ(WriteBlockHeader(nullptr, kBlockFirmware, 0), kErrNoResponse);
  EXPECT_EQ(WriteBlock(nullptr, 0, &byte, 1), kErrNoResponse);
  EXPECT_EQ(ReadBlock(nullptr, kBlockFirmware, 0, &byte, 1), kErrNoResponse);
}

TEST_F(BlockTest, BlockInformation) {
  struct Case {
    std::uint16_t blockSize;
    std::uint16_t blockCount;
    ResultCode result;
  };
  for (const Case& c :
       {Case{4096, 64, kResultOk}, Case{0xFFFF, 16, kResultOk}, Case{1, 0xFFFF, kResultOk},
        Case{1, 0, kResultOk}, Case{0, 64, kErrNoResponse}}) {
    sim::MonitorConfig config;
    config.blockSize = c.blockSize;
    config.blockCount = c.blockCount;
    CHidWin* device = Connect(config);
    // Preset to 9, so the checks show whether the call overwrote them.
    std::uint16_t size = 9;
    std::uint16_t count = 9;
    EXPECT_EQ(ReadBlockInfo(device, &size, &count), c.result) << c.blockSize;
    // Reading the information sends one header with parameter 0.
    EXPECT_EQ(Writes(), std::vector<std::vector<std::uint8_t>>{Header("AIC653", 0)});
    if (c.result == kResultOk) {
      EXPECT_EQ(size, c.blockSize);
      EXPECT_EQ(count, c.blockCount);
    } else {
      // A reported block size of 0 fails the call and leaves size at 0.
      EXPECT_EQ(size, 0) << "a block size of 0 is never handed on";
    }
  }
  CHidWin* device = Connect();
  std::uint16_t size = 0;
  EXPECT_EQ(ReadBlockInfo(device, &size, nullptr), kErrInvalid);
  // Exchange 2 from now follows the header of the next call; the call before it sent nothing,
  // since its null count argument is rejected first.
  FailExchangeFromNow(2);
  std::uint16_t count = 0;
  EXPECT_EQ(ReadBlockInfo(device, &size, &count), kErrNoResponse);
}

}  // namespace
}  // namespace lf::testing
