// Identity, status and version words as the monitor reports them, through both version
// paths, and what a monitor with malformed identity or version arrays gets back.
#include "protocol/identity_commands.h"

#include "protocol/monitor_usages.h"
#include "tests/protocol/command_fixture.h"

namespace lf::testing {
namespace {

using IdentityTest = CommandTest;

TEST_F(IdentityTest, SerialAndModelFromTheIdentityArray) {
  struct Case {
    const char* what;
    std::size_t identityLength;
    std::string model;
    char padding;
    std::string expectedModel;
  };
  // The identity array holds the 8 serial bytes and then the model; trailing space or NUL padding
  // is stripped from the model. A 16-byte array leaves 8 model bytes, so "KT303A-LONGNAME" becomes
  // "KT303A-L", and 24 bytes holds a 16-character model exactly.
  const Case cases[] = {
      {"space padding", 32, "KT303A", ' ', "KT303A"},
      {"NUL padding", 32, "KT303A", '\0', "KT303A"},
      {"model of 16 filling the array", 24, "ABCDEFGHIJKLMNOP", ' ', "ABCDEFGHIJKLMNOP"},
      {"model of 17 in a 32-byte array", 32, "ABCDEFGHIJKLMNOPQ", ' ', "ABCDEFGHIJKLMNOPQ"},
      {"no terminator in the array", 16, "KT303A-LONGNAME", ' ', "KT303A-L"},
      {"empty model", 16, "", ' ', ""},
  };
  for (const Case& c : cases) {
    sim::MonitorConfig config;
    config.serial = "12345678";
    config.identityLength = c.identityLength;
    config.model = c.model;
    config.identityPadding = c.padding;
    CHidWin* device = Connect(config);
    // Preset to "old", so the check shows that both outputs are overwritten.
    std::string serial = "old";
    std::string model = "old";
    EXPECT_EQ(ReadIdentity(device, &serial, &model), kResultOk) << c.what;
    EXPECT_EQ(serial, "12345678") << c.what;
    EXPECT_EQ(model, c.expectedModel) << c.what;
    EXPECT_EQ(Exchanges(), (std::vector{Get(usage::kPageIdentity, usage::kIdentity)})) << c.what;
  }
}

TEST_F(IdentityTest, SerialKeepsItsEightBytesAsTheyAre) {
  sim::MonitorConfig config;
  config.serial = "1234";
  config.identityPadding = '\0';
  CHidWin* device = Connect(config);
  std::string serial;
  std::string model;
  ASSERT_EQ(ReadIdentity(device, &serial, &model), kResultOk);
  // The serial is not trimmed: "1234" padded with NULs comes back as all eight bytes.
  EXPECT_EQ(serial, std::string("1234\0\0\0\0", 8));
  EXPECT_EQ(model, "KT304A");
}

TEST_F(IdentityTest, IdentityShorterThanEightBytesLeavesTheOutputs) {
  sim::MonitorConfig config;
  config.identityLength = 6;
  CHidWin* device = Connect(config);
  std::string serial = "kept";
  std::string model = "kept too";
  // An array of 6 bytes cannot hold the serial, yet the call still succeeds and leaves both
  // outputs as they were.
  EXPECT_EQ(ReadIdentity(device, &serial, &model), kResultOk);
  EXPECT_EQ(serial, "kept");
  EXPECT_EQ(model, "kept too");
}

TEST_F(IdentityTest, FailedIdentityReadAndMissingArguments) {
  CHidWin* device = Connect();
  std::string serial;
  std::string model;
  FailExchangeFromNow(1);
  EXPECT_EQ(ReadIdentity(device, &serial, &model), kErrNoResponse);
  // A null device gives kErrNoResponse; a null output gives kErrInvalid.
  EXPECT_EQ(ReadIdentity(nullptr, &serial, &model), kErrNoResponse);
  EXPECT_EQ(ReadIdentity(device, nullptr, &model), kErrInvalid);
  EXPECT_EQ(ReadIdentity(device, &serial, nullptr), kErrInvalid);
}

TEST_F(IdentityTest, ReadyUnlessTheBusyBitIsSetOrTheStatusUnreadable) {
  CHidWin* device = Connect();
  EXPECT_TRUE(IsReady(device));
  // 0x0FF leaves the device ready and 0x100 makes it busy, so only that bit decides among these
  // values.
  monitor_->SetStatusWord(0x0FF);
  EXPECT_TRUE(IsReady(device));
  monitor_->SetStatusWord(0x100);
  EXPECT_FALSE(IsReady(device));
  monitor_->SetStatusWord(0);
  FailExchangeFromNow(1);
  EXPECT_FALSE(IsReady(device));
  EXPECT_FALSE(IsReady(nullptr));
}

TEST_F(IdentityTest, VersionWordsThroughEitherPath) {
  struct Case {
    const char* what;
    bool blockChannel;
    const char* model;
    std::uint16_t a, b;
    std::size_t arrayLength;
    std::uint16_t expectedA, expectedB;
  };
  // clang-format off
  const Case cases[] = {
      {"block channel",                  true,  "KT304A",  10002, 10001, 8, 10002, 10001},
      {"version array",                  false, "KT304A",  10002, 10001, 8, 10002, 10001},
      {"quirk model through the block",  true,  "KT303A",  10001, 10005, 8, 10001, 10000},
      {"quirk model through the array",  false, "KT303A",  10001, 10005, 8, 10001, 10000},
      {"quirk model, other A",           true,  "KT303A",  10002, 10005, 8, 10002, 10005},
      {"quirk needs the exact model",    true,  "KT303AB", 10001, 10005, 8, 10001, 10005},
      {"array of 5 bytes has no B",      false, "KT304A",  10002, 10001, 5, 10002, 0},
      {"array of 1 byte has no A",       false, "KT304A",  10002, 10001, 1, 0,     0},
  };
  // clang-format on
  const Exchange status = Get(usage::kPageStatus, usage::kStatus);
  const Exchange identity = Get(usage::kPageIdentity, usage::kIdentity);
  // Both paths read the version first, then status and identity, so the busy check and the model
  // quirk apply after the words are fetched.
  const std::vector<Exchange> throughBlock = {Set(usage::kPageChannel, usage::kBlockHeader),
                                              Get(usage::kPageChannel, usage::kBlockWindow), status,
                                              identity};
  const std::vector<Exchange> throughArray = {Get(usage::kPageIdentity, usage::kVersionArray),
                                              status, identity};
  for (const Case& c : cases) {
    sim::MonitorConfig config;
    config.blockChannel = c.blockChannel;
    config.model = c.model;
    config.version = {c.a, c.b, 3};
    config.versionArrayLength = c.arrayLength;
    CHidWin* device = Connect(config);
    std::uint16_t a = 1;
    std::uint16_t b = 1;
    EXPECT_EQ(ReadVersionWords(device, &a, &b), kResultOk) << c.what;
    EXPECT_EQ(a, c.expectedA) << c.what;
    EXPECT_EQ(b, c.expectedB) << c.what;
    EXPECT_EQ(Exchanges(), c.blockChannel ? throughBlock : throughArray) << c.what;
    if (c.blockChannel) {
      // Header "VER000" with parameter 0 asks for words A and B.
      const std::vector<std::uint8_t> expectedHeader = {'V', 'E', 'R', '0', '0', '0', 0, 0, 0, 0};
      EXPECT_EQ(Journal().front().data, expectedHeader) << c.what;
    }
  }
}

TEST_F(IdentityTest, VersionWordsFailWhenBusyOrTheExchangeFails) {
  for (const bool blockChannel : {true, false}) {
    sim::MonitorConfig config;
    config.blockChannel = blockChannel;
    CHidWin* device = Connect(config);
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    // A busy status word makes either path fail.
    monitor_->SetStatusWord(0x100);
    EXPECT_EQ(ReadVersionWords(device, &a, &b), kErrNoResponse) << blockChannel;
    monitor_->SetStatusWord(0);
    // Exchange 1 is the first exchange of the version read on either path.
    FailExchangeFromNow(1);
    EXPECT_EQ(ReadVersionWords(device, &a, &b), kErrNoResponse) << blockChannel;
    EXPECT_EQ(ReadVersionWords(device, nullptr, &b), kErrInvalid);
  }
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  EXPECT_EQ(ReadVersionWords(nullptr, &a, &b), kErrNoResponse);
}

TEST_F(IdentityTest, VersionWordCOnlyThroughTheBlockChannel) {
  sim::MonitorConfig config;
  config.version = {10002, 10001, 10003};
  CHidWin* device = Connect(config);
  std::uint16_t c = 0;
  ASSERT_EQ(ReadVersionWordC(device, &c), kResultOk);
  EXPECT_EQ(c, 10003);
  // Word C uses the same "VER000" header with parameter 5.
  EXPECT_EQ(Journal().front().data,
            (std::vector<std::uint8_t>{'V', 'E', 'R', '0', '0', '0', 5, 0, 0, 0}));

  monitor_->SetStatusWord(0x100);
  EXPECT_EQ(ReadVersionWordC(device, &c), kErrNoResponse);
  EXPECT_EQ(ReadVersionWordC(device, nullptr), kErrInvalid);

  // The default configuration has a block channel, as the read above shows; without it the call
  // fails with kErrMissingUsage, zeroes `c` and sends nothing.
  config.blockChannel = false;
  device = Connect(config);
  c = 7;
  EXPECT_EQ(ReadVersionWordC(device, &c), kErrMissingUsage);
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(Exchanges().empty());
}

}  // namespace
}  // namespace lf::testing
