// The emulated monitor in normal operation, through raw feature reports: identity,
// version, status, settings, handshake, identify mark and the block channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/test_firmware.h"
#include "tests/sim/raw_port.h"

namespace lf::sim {
namespace {

using hid::TransferResult;
using namespace usage;

// Wraps Create so that a test can pass nothing and get the default configuration.
std::shared_ptr<EmulatedMonitor> MakeMonitor(const MonitorConfig& config = {}) {
  return EmulatedMonitor::Create(config);
}

// Reads the little-endian 16-bit word starting at byte at; both at and at + 1 must lie inside
// data. For example, bytes 0x15, 0x27 give 0x2715 = 10005.
std::uint16_t Word(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// The 32-byte identity array is the 8-character serial, then the 6-character model, then 18 spaces
// that fill it to 32.
TEST(MonitorIdentityTest, IdentityArrayHoldsSerialModelAndPadding) {
  MonitorConfig config;
  config.serial = "87654321";
  config.model = "KT303A";
  RawPort port(MakeMonitor(config), MonitorMode::kNormal);
  std::vector<std::uint8_t> identity;
  ASSERT_EQ(port.GetArray(kPageIdentity, kIdentity, 32, &identity), TransferResult::kOk);
  EXPECT_EQ(std::string(identity.begin(), identity.end()), "87654321KT303A" + std::string(18, ' '));
}

// Through the block channel, the VER000 header with index 0 selects a window holding the first
// version word at byte 0 and the second at byte 4. Index 5 selects one holding the third word at
// byte 0. A second window read is refused and leaves status bit 0x100 clear. With the block
// channel switched off, the version array answers the first two words at the same offsets.
TEST(MonitorIdentityTest, VersionWordsThroughBlockChannelOrVersionArray) {
  MonitorConfig config;
  config.version = {10005, 10006, 10007};
  {
    RawPort port(MakeMonitor(config), MonitorMode::kNormal);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(port.SetBlockHeader("VER000", 0), TransferResult::kOk);
    ASSERT_EQ(port.GetArray(kPageTransfer, kBlockWindow, 128, &block), TransferResult::kOk);
    EXPECT_EQ(Word(block, 0), 10005);
    EXPECT_EQ(Word(block, 4), 10006);
    ASSERT_EQ(port.SetBlockHeader("VER000", 5), TransferResult::kOk);
    ASSERT_EQ(port.GetArray(kPageTransfer, kBlockWindow, 128, &block), TransferResult::kOk);
    EXPECT_EQ(Word(block, 0), 10007);
    // A version block is a single window.
    EXPECT_EQ(port.GetArray(kPageTransfer, kBlockWindow, 128, &block), TransferResult::kFailed);
    EXPECT_EQ(port.Value(kPageStatus, kStatus) & 0x100, 0u);
  }
  // A second monitor without the block channel must answer through kVersionArray instead.
  config.blockChannel = false;
  RawPort port(MakeMonitor(config), MonitorMode::kNormal);
  std::vector<std::uint8_t> array;
  ASSERT_EQ(port.GetArray(kPageIdentity, kVersionArray, 8, &array), TransferResult::kOk);
  EXPECT_EQ(Word(array, 0), 10005);
  EXPECT_EQ(Word(array, 4), 10006);
}

// The transport is used directly to ask for the identity with a 4-byte buffer: the report id plus
// three data bytes. The monitor fills only those three bytes, and received counts all four, id
// included.
TEST(MonitorIdentityTest, ShortRequestsGetTheFirstBytesAndUnknownReportsFail) {
  auto monitor = MakeMonitor();
  auto transport = monitor->Open(MonitorMode::kNormal);
  // The report id is looked up in the monitor's own layout rather than written as a constant.
  std::uint8_t id =
      monitor->LayoutOf(MonitorMode::kNormal).Find(kPageIdentity, kIdentity)->reportId;
  std::vector<std::uint8_t> report = {id, 0, 0, 0};
  std::size_t received = 0;
  ASSERT_EQ(transport->GetFeature(report, &received), TransferResult::kOk);
  EXPECT_EQ(received, 4u);
  EXPECT_EQ(std::string(report.begin() + 1, report.end()), "202");
  // The connection probe of the host: report 0 of ten bytes, which this monitor lacks.
  std::vector<std::uint8_t> probe(10, 0);
  EXPECT_EQ(transport->GetFeature(probe, &received), TransferResult::kFailed);
  // 0xEE is not a report id in this layout, so the set is refused.
  EXPECT_EQ(transport->SetFeature(std::vector<std::uint8_t>{0xEE, 1}), TransferResult::kFailed);
}

// Each case runs one variant. In the first, settings 54, 53 and 45 each have their own usage. In
// the second, 54 and 53 live in the settings word and 45 is switched on by writing 1200 to A4.
// Each case writes the settings, power-cycles the monitor and reads them back. Writing 0x0035 to
// the word sets bits 0x20 and 0x10 (0x35 = 0x20 | 0x10 | 0x05).
TEST(MonitorSettingsTest, SettingsAreStoredWhereTheVariantKeepsThemAndSurvivePower) {
  struct Case {
    const char* name;
    bool ownUsages;
    Setting45Control control45;
    std::uint16_t page45, usage45;
    std::uint32_t value45;  // what switches setting 45 on
  };
  const Case cases[] = {
      {"own usages", true, Setting45Control::kOwnUsage, kPageStatus, kSetting45, 1},
      {"word and A4", false, Setting45Control::kThroughA4, kPageStatus, kSettingA4, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorConfig config;
    config.setting54OwnUsage = c.ownUsages;
    config.setting53OwnUsage = c.ownUsages;
    config.setting45Control = c.control45;
    config.settingsWord = 0x12340025;
    auto monitor = MakeMonitor(config);
    {
      RawPort port(monitor, MonitorMode::kNormal);
      EXPECT_EQ(port.SetValue(kPageIdentity, kSettingB8, 0), TransferResult::kOk);
      EXPECT_EQ(port.SetValue(c.page45, c.usage45, c.value45), TransferResult::kOk);
      if (c.ownUsages) {
        EXPECT_EQ(port.SetValue(kPageStatus, kSetting54, 0), TransferResult::kOk);
        EXPECT_EQ(port.SetValue(kPageStatus, kSetting53, 0), TransferResult::kOk);
      } else {
        // In the word variant, the configured starting word reads back unchanged before it is
        // overwritten.
        EXPECT_EQ(port.Value(kPageIdentity, kSettingsWord), 0x12340025u);
        EXPECT_EQ(port.SetValue(kPageIdentity, kSettingsWord, 0x0035), TransferResult::kOk);
      }
    }
    // Values that read back after the power cycle were stored, not kept only for the session.
    monitor->PowerCycle();
    RawPort port(monitor, MonitorMode::kNormal);
    EXPECT_EQ(port.Value(kPageIdentity, kSettingB8), 0u);
    EXPECT_EQ(port.Value(c.page45, c.usage45), c.value45);
    if (c.ownUsages) {
      EXPECT_EQ(port.Value(kPageStatus, kSetting54), 0u);
      EXPECT_EQ(port.Value(kPageStatus, kSetting53), 0u);
    } else {
      EXPECT_EQ(port.Value(kPageIdentity, kSettingsWord), 0x0035u);
    }
    // Either way the monitor now runs with 54 and 53 off (word bits 0x20 and 0x10 set) and
    // 45 on.
    EXPECT_EQ(monitor->Setting54(), 0u);
    EXPECT_EQ(monitor->Setting53(), 0u);
    EXPECT_EQ(monitor->Setting45(), 1u);
  }
}

// Setting 22 is a 64-byte array whose first byte starts at 1. Writing it back with only byte 0
// changed makes it read back exactly as sent, and byte 1 stays nonzero.
TEST(MonitorSettingsTest, SettingsArrayKeepsItsOtherBytes) {
  RawPort port(MakeMonitor(), MonitorMode::kNormal);
  std::vector<std::uint8_t> array;
  ASSERT_EQ(port.GetArray(kPageHandshake, kSetting22, 64, &array), TransferResult::kOk);
  EXPECT_EQ(array[0], 1);
  std::vector<std::uint8_t> changed = array;
  changed[0] = 0;
  ASSERT_EQ(port.SetArray(kPageHandshake, kSetting22, changed), TransferResult::kOk);
  ASSERT_EQ(port.GetArray(kPageHandshake, kSetting22, 64, &array), TransferResult::kOk);
  EXPECT_EQ(array, changed);
  EXPECT_NE(array[1], 0);
}

// With handshakeBusyReads at 3, the reads before the host writes 2 answer 1 and do not use up the
// count. After the write, exactly three reads answer 2 and every later read answers 0. A power
// cycle brings 1 back.
TEST(MonitorHandshakeTest, ValueClearsAfterTheConfiguredReadsAndComesBackAtPowerUp) {
  MonitorConfig config;
  config.handshakeBusyReads = 3;
  auto monitor = MakeMonitor(config);
  {
    RawPort port(monitor, MonitorMode::kNormal);
    EXPECT_EQ(port.Value(kPageHandshake, kHandshake), 1u);
    EXPECT_EQ(port.Value(kPageHandshake, kHandshake), 1u);
    ASSERT_EQ(port.SetValue(kPageHandshake, kHandshake, 2), TransferResult::kOk);
    std::vector<std::uint32_t> reads;
    for (int i = 0; i < 5; ++i) {
      reads.push_back(port.Value(kPageHandshake, kHandshake));
    }
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{2, 2, 2, 0, 0}));
  }
  monitor->PowerCycle();
  RawPort port(monitor, MonitorMode::kNormal);
  EXPECT_EQ(port.Value(kPageHandshake, kHandshake), 1u);
}

// The identify mark is stored as written. Block finish takes only 255: the value 7 is refused and
// leaves the finished flag unset.
TEST(MonitorIdentifyTest, MarkAndBlockModeFinishAreKept) {
  auto monitor = MakeMonitor();
  RawPort port(monitor, MonitorMode::kNormal);
  ASSERT_EQ(port.SetValue(kPageIdentity, kIdentifyMark, 0x4000), TransferResult::kOk);
  EXPECT_EQ(monitor->IdentifyMark(), 0x4000u);
  EXPECT_EQ(port.SetValue(kPageTransfer, kBlockFinish, 7), TransferResult::kFailed);
  EXPECT_FALSE(monitor->BlockModeFinished());
  EXPECT_EQ(port.SetValue(kPageTransfer, kBlockFinish, 255), TransferResult::kOk);
  EXPECT_TRUE(monitor->BlockModeFinished());
}

// Writes image as the host's block write does: a header per block (also an empty last one
// when the image fills whole blocks), then its 128-byte windows, the last zero-padded.
void WriteImage(RawPort& port, const std::vector<std::uint8_t>& image, std::size_t blockSize) {
  // The <= writes one header past the data when the image ends on a block boundary. For example,
  // 900 bytes in 300-byte blocks gives indices 0 to 3, and block 3 gets a header with no windows.
  // For 5000 bytes in 4096-byte blocks, block 0 takes 32 windows and block 1 takes 8, the last
  // carrying 8 bytes.
  for (std::size_t index = 0; index * blockSize <= image.size(); ++index) {
    ASSERT_EQ(port.SetBlockHeader("AIC653", static_cast<std::uint16_t>(index)),
              TransferResult::kOk);
    // The end is clamped to both the image and the block, so in a 300-byte block the window at 256
    // carries only 44 bytes and the rest of it stays zero.
    std::size_t end = std::min(image.size(), (index + 1) * blockSize);
    for (std::size_t at = index * blockSize; at < end; at += 128) {
      std::vector<std::uint8_t> window(128, 0);
      std::copy(image.begin() + static_cast<std::ptrdiff_t>(at),
                image.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 128)),
                window.begin());
      ASSERT_EQ(port.SetArray(kPageTransfer, kBlockWindow, window), TransferResult::kOk);
    }
  }
}

// Reads length bytes back block by block, with no empty trailing header, and keeps from each
// window only the bytes that belong to the block. It uses EXPECT rather than ASSERT because
// googletest's ASSERT macros work only in functions that return void.
std::vector<std::uint8_t> ReadImage(RawPort& port, std::size_t length, std::size_t blockSize) {
  std::vector<std::uint8_t> image;
  for (std::size_t index = 0; index * blockSize < length; ++index) {
    EXPECT_EQ(port.SetBlockHeader("AIC653", static_cast<std::uint16_t>(index)),
              TransferResult::kOk);
    // inBlock is what remains of the image in this block, capped at the block size. For length 900
    // in 300-byte blocks it is 300 each time, and the last window of each block takes min(128, 44)
    // = 44 bytes.
    std::size_t inBlock = std::min(blockSize, length - index * blockSize);
    for (std::size_t at = 0; at < inBlock; at += 128) {
      std::vector<std::uint8_t> window;
      EXPECT_EQ(port.GetArray(kPageTransfer, kBlockWindow, 128, &window), TransferResult::kOk);
      image.insert(
          image.end(), window.begin(),
          window.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(128, inBlock - at)));
    }
  }
  return image;
}

TEST(MonitorBlockChannelTest, BlockInfoWindowedWriteReadBackAndNewVersion) {
  MonitorConfig config;
  config.blockSize = 300;  // not a multiple of the window: the padding must not spill over
  config.blockCount = 4;
  config.version = {10002, 10001, 10003};
  auto monitor = MakeMonitor(config);
  RawPort port(monitor, MonitorMode::kNormal);

  // Block info answers after the header of block 0: the word at byte 6 is the block size and the
  // word at byte 8 is the block count.
  ASSERT_EQ(port.SetBlockHeader("AIC653", 0), TransferResult::kOk);
  std::vector<std::uint8_t> info;
  ASSERT_EQ(port.GetArray(kPageTransfer, kBlockInfo, 16, &info), TransferResult::kOk);
  EXPECT_EQ(Word(info, 6), 300);
  EXPECT_EQ(Word(info, 8), 4);

  // Version 10010-00000-10030: the middle word stays the factory word.
  std::vector<std::uint8_t> image = BuildTestFirmware({10010, 0, 10030}, 900);
  WriteImage(port, image, 300);  // three full blocks, then the header of block 4 alone
  EXPECT_EQ(ReadImage(port, image.size(), 300), image);
  // The flash holds all four 300-byte blocks. Bytes 900 on are block 3, which got only a header,
  // and they are still 0xFF.
  std::vector<std::uint8_t> flash = monitor->BlockFlash();
  EXPECT_EQ(std::count(flash.begin() + 900, flash.end(), 0xFF), 300) << "block 3 untouched";
  EXPECT_EQ(monitor->RunningVersion(), (VersionWords{10010, 10001, 10030}));

  // Info answers only the header of block 0; windows of a block past the last are refused.
  ASSERT_EQ(port.SetBlockHeader("AIC653", 1), TransferResult::kOk);
  EXPECT_EQ(port.GetArray(kPageTransfer, kBlockInfo, 16, &info), TransferResult::kFailed);
  // Index 4 is one past the last of the four blocks: the header itself is accepted, and only its
  // window is refused.
  ASSERT_EQ(port.SetBlockHeader("AIC653", 4), TransferResult::kOk);
  EXPECT_EQ(port.SetArray(kPageTransfer, kBlockWindow, std::vector<std::uint8_t>(128)),
            TransferResult::kFailed);
  // A block takes no more windows than it has room for.
  ASSERT_EQ(port.SetBlockHeader("AIC653", 0), TransferResult::kOk);
  // A 300-byte block has room for three windows (128 + 128 + 44), so the fourth write after the
  // header is refused.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(port.SetArray(kPageTransfer, kBlockWindow, image), TransferResult::kOk);
  }
  EXPECT_EQ(port.SetArray(kPageTransfer, kBlockWindow, image), TransferResult::kFailed);
  // A header name the monitor does not know is refused outright.
  EXPECT_EQ(port.SetBlockHeader("XYZ000", 0), TransferResult::kFailed);
}

// The image is written in 4096-byte blocks; after a power cycle the running version and the third
// version word read through the VER000 header with index 5 both come from that image.
TEST(MonitorBlockChannelTest, FlashKeepsTheFirmwareAcrossPowerCycles) {
  auto monitor = MakeMonitor();
  {
    RawPort port(monitor, MonitorMode::kNormal);
    WriteImage(port, BuildTestFirmware({20001, 20002, 20003}, 5000), 4096);
  }
  monitor->PowerCycle();
  EXPECT_EQ(monitor->RunningVersion(), (VersionWords{20001, 20002, 20003}));
  RawPort port(monitor, MonitorMode::kNormal);
  ASSERT_EQ(port.SetBlockHeader("VER000", 5), TransferResult::kOk);
  std::vector<std::uint8_t> block;
  ASSERT_EQ(port.GetArray(kPageTransfer, kBlockWindow, 128, &block), TransferResult::kOk);
  EXPECT_EQ(Word(block, 0), 20003);
}

// Without report ids the monitor has a single report. A 33-byte buffer is a leading 0 in place of
// the id plus 32 data bytes, and the data starts with the identity (serial, then model).
TEST(MonitorNoReportIdsTest, TheOneReportCarriesIdentityFirstAndTakesSentFieldsOnly) {
  MonitorConfig config;
  config.reportIds = false;
  auto monitor = MakeMonitor(config);
  const ReportLayout& layout = monitor->LayoutOf(MonitorMode::kNormal);
  auto transport = monitor->Open(MonitorMode::kNormal);
  std::vector<std::uint8_t> report(33, 0);
  std::size_t received = 0;
  ASSERT_EQ(transport->GetFeature(report, &received), TransferResult::kOk);
  EXPECT_EQ(received, 33u);
  EXPECT_EQ(report[0], 0);
  EXPECT_EQ(std::string(report.begin() + 1, report.begin() + 15), "20260001KT304A");

  // A full report sets every writable field it covers.
  const ControlPlacement* b8 = layout.Find(kPageIdentity, kSettingB8);
  ASSERT_NE(b8, nullptr);
  // The full report is first read so that a set sends every other field back unchanged, and only
  // B8 differs.
  std::vector<std::uint8_t> full(layout.DataLength(0) + 1, 0);
  ASSERT_EQ(transport->GetFeature(full, &received), TransferResult::kOk);
  // The placement offset counts data bytes, hence the 1 + for the leading id byte.
  full[1 + b8->offset] = 0;
  ASSERT_EQ(transport->SetFeature(full), TransferResult::kOk);
  EXPECT_EQ(monitor->Settings().b8, 0u);
  // A 5-byte report reaches no field past the first four data bytes.
  full[1 + b8->offset] = 1;
  // Five bytes are the id plus four data bytes, and B8 lies past them, so the earlier 0 stays in
  // place even though the buffer now holds 1.
  ASSERT_EQ(transport->SetFeature(std::span(full).first(5)), TransferResult::kOk);
  EXPECT_EQ(monitor->Settings().b8, 0u);
}

// A version text is exactly 15 digits in three 5-digit groups, and each group must fit in 16 bits.
// Words start at {1, 1, 1}, but only successful parses are checked against their expected words.
TEST(TestFirmwareTest, VersionTextsAndHeaderChecks) {
  struct Case {
    const char* text;
    bool valid;
    VersionWords words;
  };
  const Case cases[] = {
      {"100200000010030", true, {10020, 0, 10030}},
      {"655356553565535", true, {65535, 65535, 65535}},
      {"655366553565535", false, {}},  // a group above 16 bits
      {"10020000001003", false, {}},   // 14 characters
      {"1002000000100300", false, {}},
      {"10020-00000-100", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VersionWords words{1, 1, 1};
    EXPECT_EQ(ParseVersionText(c.text, &words), c.valid);
    if (c.valid) {
      EXPECT_EQ(words, c.words);
    }
  }
  std::vector<std::uint8_t> image = BuildTestFirmware({10020, 0, 10030}, 64);
  EXPECT_EQ(ParseTestFirmwareHeader(image), (VersionWords{10020, 0, 10030}));
  image[9] ^= 0x40;  // a word changed without its check sum
  EXPECT_FALSE(ParseTestFirmwareHeader(image).has_value());
  // The first 15 bytes are too short to hold the header, so nothing is parsed.
  EXPECT_FALSE(ParseTestFirmwareHeader(std::span(image).first(15)).has_value());
}

}  // namespace
}  // namespace lf::sim
