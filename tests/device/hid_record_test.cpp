// The record of an opened interface: its item tables, refusal of interfaces that cannot be
// opened or described, and the report codec the reader and the feature access rely on.
#include "device/hid_record.h"

#include <gtest/gtest.h>

#include "platform/hid/hid_status.h"
#include "tests/device/monitor_descriptors.h"
#include "tests/device/scripted_transport.h"

namespace lf {
namespace {

using testing::Bytes;

class HidRecordTest : public ::testing::Test {
 protected:
  bool Open(const Bytes& descriptor, HidDeviceRecord* record) {
    auto device = std::make_shared<testing::ScriptedDevice>();
    device->descriptor = descriptor;
    bus_.devices["/dev/hidraw1"] = device;
    return OpenHidRecord(record, "/dev/hidraw1", false, false);
  }
  static void ExpectNotOpened(const HidDeviceRecord& record) {
    EXPECT_FALSE(record.IsOpen());
    EXPECT_TRUE(record.devicePath.empty());
    EXPECT_EQ(record.parserData, nullptr);
    EXPECT_TRUE(record.feature.items.empty());
    EXPECT_TRUE(record.feature.reportBuffer.empty());
  }

  testing::ScriptedBus bus_;
  testing::BusInstaller installer_{&bus_};
};

// Many one-bit buttons on one page: every button item would carry a usage list as long as
// all of them together.
Bytes ButtonFlood() {
  Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x01, 0x96, 0x00, 0x08};
  for (std::uint8_t id = 1; id <= 2; ++id) {
    d.insert(d.end(), {0x85, id});
    for (std::uint8_t u = 1; u <= 32; ++u) {
      d.insert(d.end(), {0x09, u, 0xB1, 0x02});
    }
  }
  d.push_back(0xC0);
  return d;
}

TEST_F(HidRecordTest, InterfacesThatCannotBeUsedAreLeftNotOpened) {
  const struct {
    const char* name;
    Bytes descriptor;
  } cases[] = {
      {"long item", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xFE, 0x00, 0x00, 0xC0}},
      {"unbalanced", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}},
      {"usage lists too long", ButtonFlood()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HidDeviceRecord record;
    EXPECT_FALSE(Open(c.descriptor, &record));
    ExpectNotOpened(record);
  }
  HidDeviceRecord missing;
  EXPECT_FALSE(OpenHidRecord(&missing, "/dev/nothing", false, false));
  ExpectNotOpened(missing);
}

TEST_F(HidRecordTest, ItemTablesListButtonsFirstAndOneValueItemPerUsage) {
  // A value range of usages 0x60..0x62 next to a button range 0x70..0x71.
  const Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x60, 0x29, 0x62, 0x75,
                   0x08, 0x95, 0x03, 0xB1, 0x02, 0x19, 0x70, 0x29, 0x71, 0x75, 0x01, 0x95,
                   0x02, 0xB1, 0x02, 0x75, 0x06, 0x95, 0x01, 0xB1, 0x03, 0xC0};
  HidDeviceRecord record;
  ASSERT_TRUE(Open(d, &record));
  EXPECT_EQ(record.caps.featureReportByteLength, 5);
  EXPECT_EQ(record.feature.reportBuffer.size(), 5u);
  const std::vector<HidItem>& items = record.feature.items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[0].isButton);
  EXPECT_EQ(items[0].usageMin, 0x70u);
  EXPECT_EQ(items[0].usageMax, 0x71u);
  EXPECT_EQ(items[0].maxUsageCount, 2u);
  EXPECT_EQ(items[0].usages.size(), 2u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(items[i].isButton);
    EXPECT_EQ(items[i].usage, 0x60 + i - 1);
    EXPECT_EQ(items[i].status, hid::kHidStatusSuccess);
  }
  EXPECT_TRUE(record.input.items.empty());
}

TEST_F(HidRecordTest, DecodeWritesEachValueOverTheStartOfTheReport) {
  HidDeviceRecord record;
  ASSERT_TRUE(Open(testing::kMonitorDescriptor, &record));
  ASSERT_EQ(record.caps.inputReportByteLength, 4);
  std::vector<HidItem>& items = record.input.items;
  ASSERT_EQ(items.size(), 2u);
  Bytes report = {6, 0x2A, 0x34, 0x12};
  ASSERT_TRUE(DecodeReport(items.data(), items.size(), *record.parserData, report.data(), 4,
                           hid::ReportKind::kInput));
  EXPECT_TRUE(items[0].filled);
  EXPECT_TRUE(items[1].filled);
  EXPECT_EQ(items[0].value, 0x2Au);
  EXPECT_EQ(items[1].value, 0x1234u);
  EXPECT_EQ(report, (Bytes{0x34, 0x12, 0x00, 0x00}));  // the last item decoded wins

  // Items of another report are left alone.
  items[0].filled = items[1].filled = false;
  Bytes other = {7, 1, 2, 3};
  ASSERT_TRUE(DecodeReport(items.data(), items.size(), *record.parserData, other.data(), 4,
                           hid::ReportKind::kInput));
  EXPECT_FALSE(items[0].filled);
  EXPECT_EQ(other, (Bytes{7, 1, 2, 3}));
}

// Buttons of one page in two ranges of one report: the buttons that are on are read for
// the page, and each item keeps those of its own range (its list has room for every button
// of the page).
TEST_F(HidRecordTest, DecodeGivesEachButtonItemTheButtonsOfItsRange) {
  // Feature report 1: buttons 0x70..0x71 and 0x80..0x82, one bit each, then 3 bits padding.
  const Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x01,
                   0x19, 0x70, 0x29, 0x71, 0x95, 0x02, 0xB1, 0x02, 0x19, 0x80, 0x29,
                   0x82, 0x95, 0x03, 0xB1, 0x02, 0x95, 0x03, 0xB1, 0x03, 0xC0};
  HidDeviceRecord record;
  ASSERT_TRUE(Open(d, &record));
  std::vector<HidItem>& items = record.feature.items;
  ASSERT_EQ(items.size(), 2u);
  Bytes report = {1, 0b00010101};  // 0x70, 0x80 and 0x82 on
  ASSERT_TRUE(DecodeReport(items.data(), items.size(), *record.parserData, report.data(), 2,
                           hid::ReportKind::kFeature));
  const HidItem& low = items[0].usageMin == 0x70 ? items[0] : items[1];
  const HidItem& high = items[0].usageMin == 0x70 ? items[1] : items[0];
  EXPECT_EQ(low.usages, (std::vector<std::uint16_t>{0x70, 0, 0, 0, 0}));
  EXPECT_EQ(low.status, hid::kHidStatusSuccess);
  EXPECT_EQ(high.usages, (std::vector<std::uint16_t>{0x80, 0x82, 0, 0, 0}));
  EXPECT_EQ(high.status, hid::kHidStatusSuccess);
}

TEST_F(HidRecordTest, DecodeReadsAValueArrayFromTheReportAsReceived) {
  // Feature report 1: usage 0x10, one 16-bit value, then usage 0x11, four bytes.
  const Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x10, 0x15,
                   0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x75, 0x10, 0x95, 0x01, 0xB1, 0x02,
                   0x09, 0x11, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02, 0xC0};
  HidDeviceRecord record;
  ASSERT_TRUE(Open(d, &record));
  ASSERT_EQ(record.caps.featureReportByteLength, 7);
  std::vector<HidItem>& items = record.feature.items;
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0].usage, 0x10);
  ASSERT_EQ(items[1].usage, 0x11);
  Bytes report = {1, 0x34, 0x12, 0xA1, 0xA2, 0xA3, 0xA4};
  ASSERT_TRUE(DecodeReport(items.data(), items.size(), *record.parserData, report.data(), 7,
                           hid::ReportKind::kFeature));
  EXPECT_TRUE(items[0].filled);
  EXPECT_TRUE(items[1].filled);
  EXPECT_EQ(items[0].value, 0x1234u);
  // The array's bytes and a zero after them, over the start of the report.
  EXPECT_EQ(Bytes(report.begin(), report.begin() + 5), (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0x00}));
}

TEST_F(HidRecordTest, EncodePutsAValueItemIntoAFreshFeatureReport) {
  HidDeviceRecord record;
  ASSERT_TRUE(Open(testing::kMonitorDescriptor, &record));
  HidItem* item = nullptr;
  for (HidItem& candidate : record.feature.items) {
    if (!candidate.isButton && candidate.usage == 0x10 && candidate.reportId == 4) {
      item = &candidate;
    }
  }
  ASSERT_NE(item, nullptr);
  item->value = 0xBEEF;
  Bytes report(record.caps.featureReportByteLength, 0xFF);
  ASSERT_TRUE(EncodeReport(item, *record.parserData, report.data(),
                           static_cast<std::uint32_t>(report.size())));
  EXPECT_TRUE(item->filled);
  EXPECT_EQ(report[0], 4);
  EXPECT_EQ(report[1], 0xEF);
  EXPECT_EQ(report[2], 0xBE);
  EXPECT_EQ(report[3], 0x00);
}

TEST_F(HidRecordTest, ReleaseFreesTheRecord) {
  auto record = std::make_unique<HidDeviceRecord>();
  ASSERT_TRUE(Open(testing::kMonitorDescriptor, record.get()));
  ReleaseHidRecord(&record);
  EXPECT_EQ(record, nullptr);
}

}  // namespace
}  // namespace lf
