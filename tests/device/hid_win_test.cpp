// CHidWin over a scripted transport: the bytes and lengths of every feature transfer, the
// lookup rules, the raw 5-byte form, the result codes and the presence probe.
#include "device/hid_win.h"

#include <gtest/gtest.h>

#include "tests/device/monitor_descriptors.h"
#include "tests/device/scripted_transport.h"

namespace lf {
namespace {

using testing::Bytes;
using testing::ScriptedDevice;
using testing::Transfer;

constexpr std::uint16_t kPage = 0xFF00;

class HidWinTest : public ::testing::Test {
 protected:
  std::unique_ptr<CHidWin> OpenDevice(const Bytes& descriptor) {
    device_ = std::make_shared<ScriptedDevice>();
    device_->descriptor = descriptor;
    bus_.devices["/dev/hidraw0"] = device_;
    auto record = std::make_unique<HidDeviceRecord>();
    EXPECT_TRUE(OpenHidRecord(record.get(), "/dev/hidraw0", false, false));
    return std::make_unique<CHidWin>(std::move(record));
  }
  const std::vector<Transfer>& Log() const { return device_->log; }

  testing::ScriptedBus bus_;
  testing::BusInstaller installer_{&bus_};
  std::shared_ptr<ScriptedDevice> device_;
};

// The short descriptor declares no report IDs, so every transfer starts with a 0 byte and the
// scripted device keeps its answer under features[0]. Each call in the test makes exactly one
// transfer, even the one that asks for length 0, so the log holds four.
TEST_F(HidWinTest, ShortFeatureReportsTransferOnlyTheirLength) {
  auto hid = OpenDevice(testing::kShortDescriptor);
  // Byte 0 is the absent report ID, 0x7A is the value of usage 0x10 and 0x33 is what the test
  // expects back for usage 0x11.
  device_->features[0] = {0x00, 0x7A, 0x33};
  std::uint32_t value = 0;
  ASSERT_EQ(hid->GetFeatureValue(kPage, 0x10, &value), kResultOk);
  EXPECT_EQ(value, 0x7Au);
  const std::uint8_t data[4] = {1, 2, 3, 4};
  // Four data bytes are offered, but the report has room for two after the ID byte, so the set
  // sends {0, 1, 2}.
  ASSERT_EQ(hid->SetFeatureValue(kPage, 0x11, data), kResultOk);
  std::uint8_t buffer[2] = {0xEE, 0xEE};
  ASSERT_EQ(hid->GetFeatureData(kPage, 0x11, buffer, 0), kResultOk);
  EXPECT_EQ(buffer[0], 0xEE);  // length 0 copies nothing
  ASSERT_EQ(hid->GetFeatureData(kPage, 0x11, buffer, 2), kResultOk);
  EXPECT_EQ(buffer[0], 0x33);
  EXPECT_EQ(buffer[1], 0x00);
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log()[0].bytes, (Bytes{0, 0, 0}));  // no report IDs: byte 0 is 0
  EXPECT_EQ(Log()[1].kind, Transfer::kSet);
  EXPECT_EQ(Log()[1].bytes, (Bytes{0, 1, 2}));  // two data bytes fit
  EXPECT_EQ(Log()[2].bytes, (Bytes{0}));        // length 0 asks for the ID byte only
  EXPECT_EQ(Log()[3].bytes.size(), 3u);
}

// Usage 0x10 is declared in more than one report, and lookups take the first indexed one, report
// 1. Values arrive little-endian after the ID byte. Arrays are copied from offset 0 of the decoded
// report, not from after the ID.
TEST_F(HidWinTest, ValuesAndArraysComeBackFromOffsetZero) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  device_->features[1] = {0x01, 0x78, 0x56, 0x34, 0x12};
  Bytes identity = {0x02};
  // The i % 26 wraps the letters, so i = 26 is 'A' again; the 32 bytes read A..Z then A..F.
  for (int i = 0; i < 32; ++i)
    identity.push_back(static_cast<std::uint8_t>('A' + i % 26));
  device_->features[2] = identity;
  std::uint32_t value = 0;
  ASSERT_EQ(hid->GetFeatureValue(kPage, 0x10, &value), kResultOk);
  EXPECT_EQ(value, 0x12345678u);
  std::uint8_t four[4] = {};
  ASSERT_EQ(hid->GetFeatureData(kPage, 0x10, four, 4), kResultOk);
  EXPECT_EQ(Bytes(four, four + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  std::uint8_t array[32] = {};
  ASSERT_EQ(hid->GetFeatureData(kPage, 0x35, array, 32), kResultOk);
  EXPECT_EQ(Bytes(array, array + 32), Bytes(identity.begin() + 1, identity.end()));
  ASSERT_EQ(Log().size(), 3u);
  // A get request is the report's full length with only the ID set and the data bytes zeroed.
  EXPECT_EQ(Log()[0].bytes, (Bytes{1, 0, 0, 0, 0}));  // the first indexed report of 0x10
  EXPECT_EQ(Log()[1].bytes.size(), 5u);
  EXPECT_EQ(Log()[2].bytes.size(), 33u);
  EXPECT_EQ(Log()[2].bytes[0], 2);
}

// The request buffer is sized from the caller's 32 bytes plus the ID, giving 33 bytes. An answer
// shorter than that is still accepted when it holds all 5 bytes of the report it claims. Only an
// answer shorter than its own report fails.
TEST_F(HidWinTest, AnAnswerAsLongAsItsReportIsCompleteThoughMoreWasAsked) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  device_->features[1] = {0x01, 0x78, 0x56, 0x34, 0x12};  // report 1 holds 5 bytes
  std::uint8_t buffer[32];
  ASSERT_EQ(hid->GetFeatureData(kPage, 0x10, buffer, 32), kResultOk);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].bytes.size(), 33u);
  device_->features[1] = {0x01, 0x78, 0x56, 0x34};  // one byte short of its report
  EXPECT_EQ(hid->GetFeatureData(kPage, 0x10, buffer, 32), kErrFailed);
}

TEST_F(HidWinTest, SetsSendTheReportIdAndAsManyBytesAsFit) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  const std::uint8_t value[4] = {0xEF, 0xBE, 0xAD, 0xDE};
  ASSERT_EQ(hid->SetFeatureValue(kPage, 0x10, value), kResultOk);
  // The cast keeps the low byte, so values wrap after 255; only the first 128 ever reach a
  // transfer.
  Bytes big(300);
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<std::uint8_t>(i);
  // Report 5 carries 128 data bytes. A request of exactly that size and one of 300 produce the
  // same 129-byte set.
  ASSERT_EQ(hid->SetFeatureData(kPage, 0x40, big.data(), 128), kResultOk);
  ASSERT_EQ(hid->SetFeatureData(kPage, 0x40, big.data(), 300), kResultOk);
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[0].bytes, (Bytes{1, 0xEF, 0xBE, 0xAD, 0xDE}));
  Bytes expected = {5};
  expected.insert(expected.end(), big.begin(), big.begin() + 128);
  EXPECT_EQ(Log()[1].bytes, expected);
  EXPECT_EQ(Log()[2].bytes, expected);  // cut to the report's 128 data bytes
}

// Usage 0x20 exists only as a button capability of report 3. The item lookup finds its report ID
// but overwrites logicalMax and byteLength with 0. A null out-parameter is accepted. The raw
// 32-bit form then moves the four bytes after the ID, little-endian, and ReadFeatureValue and
// WriteFeatureValue reach the usage that way.
TEST_F(HidWinTest, ButtonOnlyUsageIsReachedThroughTheRawForm) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  std::uint8_t reportId = 0;
  std::int32_t logicalMax = 7;
  std::int32_t byteLength = 7;
  bool notFound = true;
  ASSERT_EQ(
      hid->GetFeatureItemInfo(kPage, 0x20, &reportId, &logicalMax, nullptr, &notFound, &byteLength),
      kResultOk);
  EXPECT_EQ(reportId, 3);
  EXPECT_EQ(logicalMax, 0);
  EXPECT_EQ(byteLength, 0);
  EXPECT_FALSE(notFound);

  device_->features[3] = {0x03, 0x44, 0x33, 0x22, 0x11};
  std::uint32_t value = 0;
  ASSERT_EQ(ReadFeatureValue(hid.get(), kPage, 0x20, &value), kResultOk);
  EXPECT_EQ(value, 0x11223344u);
  ASSERT_EQ(hid->SetFeatureRaw32(kPage, 0x20, 0xA1B2C3D4), kResultOk);
  ASSERT_EQ(WriteFeatureValue(hid.get(), kPage, 0x20, 0x01020304), kResultOk);
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[0].bytes, (Bytes{3, 0, 0, 0, 0}));
  EXPECT_EQ(Log()[1].bytes, (Bytes{3, 0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(Log()[2].bytes, (Bytes{3, 0x04, 0x03, 0x02, 0x01}));
  // A value-only usage has no button capability for the raw form.
  EXPECT_EQ(hid->GetFeatureRaw32(kPage, 0x10, &value), kErrNotFound);
}

// The details come from the first indexed capability of the usage, which is report 1 for 0x10.
// byteLength follows from bitSize × reportCount / 8, for example 32 × 1 / 8 = 4. logicalMax is
// signed, so the expected maximum is -1.
TEST_F(HidWinTest, ItemDetailsComeFromTheFirstIndexedCapability) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  std::uint8_t reportId = 0;
  std::int32_t logicalMax = 0;
  std::int32_t logicalMin = 9;
  std::int32_t byteLength = 0;
  std::uint16_t bitSize = 0;
  std::uint16_t reportCount = 0;
  bool notFound = true;
  ASSERT_EQ(hid->GetFeatureItemDetails(kPage, 0x10, &reportId, &logicalMax, &logicalMin, &notFound,
                                       &byteLength, &bitSize, &reportCount),
            kResultOk);
  EXPECT_EQ(reportId, 1);
  EXPECT_EQ(logicalMax, -1);
  EXPECT_EQ(logicalMin, 0);
  EXPECT_EQ(byteLength, 4);
  EXPECT_EQ(bitSize, 32);
  EXPECT_EQ(reportCount, 1);
  // Out-parameters the caller does not want may be null.
  ASSERT_EQ(hid->GetFeatureItemDetails(kPage, 0x35, &reportId, nullptr, nullptr, nullptr,
                                       &byteLength, &bitSize, &reportCount),
            kResultOk);
  EXPECT_EQ(reportId, 2);
  EXPECT_EQ(byteLength, 32);
  EXPECT_EQ(reportCount, 32);
  std::vector<std::uint16_t> usages;
  ASSERT_EQ(hid->ListFeatureUsages(kPage, &usages), kResultOk);
  // Each capability gives one entry, in table order, so 0x10 appears twice.
  EXPECT_EQ(usages, (std::vector<std::uint16_t>{0x10, 0x10, 0x20, 0x35, 0x40}));
}

// Every lookup that fails must return before any transfer, which the empty log checks at the end.
// Out-buffers and values are cleared before the lookup, so a caller never reads stale bytes after
// kErrNotFound.
TEST_F(HidWinTest, UndeclaredControlsAreNotFoundWithoutATransfer) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  bool notFound = false;
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  std::uint32_t value = 5;
  EXPECT_EQ(hid->GetFeatureItemInfo(kPage, 0x99, nullptr, nullptr, nullptr, &notFound, nullptr),
            kErrNotFound);
  EXPECT_TRUE(notFound);
  EXPECT_EQ(hid->GetFeatureData(0xFF01, 0x10, buffer, 4), kErrNotFound);
  EXPECT_EQ(buffer[0], 0);  // zeroed first
  EXPECT_EQ(hid->SetFeatureData(kPage, 0x99, buffer, 4), kErrNotFound);
  EXPECT_EQ(hid->GetFeatureValue(kPage, 0x99, &value), kErrNotFound);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(hid->SetFeatureRaw32(0xFF01, 0x20, 1), kErrNotFound);
  EXPECT_TRUE(Log().empty());
  // A failed lookup does not make the page look declared.
  EXPECT_FALSE(hid->HasFeaturePage(0xFF01));
  EXPECT_FALSE(hid->HasFeatureUsage(kPage, 0x99));
  EXPECT_TRUE(hid->HasFeatureUsage(kPage, 0x20));
  std::vector<std::uint16_t> pages;
  ASSERT_EQ(hid->ListFeaturePages(&pages), kResultOk);
  EXPECT_EQ(pages, (std::vector<std::uint16_t>{kPage}));
  std::vector<std::uint16_t> usages;
  EXPECT_EQ(hid->ListFeatureUsages(0xFF01, &usages), kErrNotFound);
}

// The same answer is stored under reports 1 to 3, so each getter meets the case whatever report it
// asks for. "another report" answers with ID 4 to requests for reports 1 to 3, and the answer must
// be rejected. The raw form reports kErrInvalid where the other getters report kErrFailed.
TEST_F(HidWinTest, FailedShortOrForeignAnswersAreFailures) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  std::uint32_t value = 0;
  std::uint8_t buffer[32] = {};
  const struct {
    const char* name;
    hid::TransferResult result;
    std::size_t shortenBy;
    Bytes answer;
  } cases[] = {
      {"refused", hid::TransferResult::kFailed, 0, {1, 1, 2, 3, 4}},
      {"gone", hid::TransferResult::kNotConnected, 0, {1, 1, 2, 3, 4}},
      {"short", hid::TransferResult::kOk, 1, {1, 1, 2, 3, 4}},
      {"another report", hid::TransferResult::kOk, 0, {4, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_->getResult = c.result;
    device_->shortenAnswersBy = c.shortenBy;
    device_->features[1] = c.answer;
    device_->features[2] = c.answer;
    device_->features[3] = c.answer;
    EXPECT_EQ(hid->GetFeatureValue(kPage, 0x10, &value), kErrFailed);
    EXPECT_EQ(hid->GetFeatureData(kPage, 0x35, buffer, 32), kErrFailed);
    EXPECT_EQ(hid->GetFeatureRaw32(kPage, 0x20, &value), kErrInvalid);
    EXPECT_EQ(ReadFeatureValue(hid.get(), kPage, 0x10, &value), kErrFailed);
  }
  // With sets refused, the raw 32-bit set again reports kErrInvalid, while the value and data sets
  // report kErrFailed.
  device_->setResult = hid::TransferResult::kFailed;
  const std::uint8_t data[4] = {};
  EXPECT_EQ(hid->SetFeatureValue(kPage, 0x10, data), kErrFailed);
  EXPECT_EQ(hid->SetFeatureData(kPage, 0x40, data, 4), kErrFailed);
  EXPECT_EQ(hid->SetFeatureRaw32(kPage, 0x20, 1), kErrInvalid);
  EXPECT_EQ(WriteFeatureValue(hid.get(), kPage, 0x10, 1), kErrFailed);
  // The free helpers answer kErrFailed for a null device, not a crash or kErrInvalid.
  EXPECT_EQ(ReadFeatureValue(nullptr, kPage, 0x10, &value), kErrFailed);
  EXPECT_EQ(WriteFeatureValue(nullptr, kPage, 0x10, 1), kErrFailed);
}

// The probe is a get of report 0 with 10 zero bytes. A refused transfer still means the device
// answered, so only kNotConnected counts as gone.
TEST_F(HidWinTest, IsConnectedFailsOnlyWhenTheDeviceHasGone) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  device_->getResult = hid::TransferResult::kFailed;  // report 0 does not exist
  EXPECT_TRUE(hid->IsConnected());
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].bytes, Bytes(10, 0));
  device_->getResult = hid::TransferResult::kNotConnected;
  EXPECT_FALSE(hid->IsConnected());
}

// The identity control holds 16 characters: the serial comes from the first 8 and the model from
// the next 8, each cut at its first space. For example, "1234 678" gives "1234" and "AB DEFGH"
// gives "AB".
TEST_F(HidWinTest, SerialAndModelComeFromTheIdentityControl) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  const struct {
    const char* identity;
    const char* serial;
    const char* model;
  } cases[] = {
      {"12345678MODEL-X1", "12345678", "MODEL-X1"},
      {"1234 678AB DEFGH", "1234", "AB"},
  };
  for (const auto& c : cases) {
    Bytes answer(33, 0);
    answer[0] = 2;
    // The characters are copied until the terminator, starting after the ID byte at answer[0]; the
    // rest of the 33 bytes stays 0.
    for (std::size_t i = 0; c.identity[i] != 0; ++i)
      answer[1 + i] = std::uint8_t(c.identity[i]);
    device_->features[2] = answer;
    std::string serial;
    std::string model;
    ASSERT_EQ(hid->GetSerialAndModel(&serial, &model), kResultOk);
    EXPECT_EQ(serial, c.serial);
    EXPECT_EQ(model, c.model);
  }
  device_->getResult = hid::TransferResult::kFailed;
  std::string serial;
  std::string model;
  // A failed identity transfer gives kErrInvalid, not kErrFailed.
  EXPECT_EQ(hid->GetSerialAndModel(&serial, &model), kErrInvalid);
}

TEST_F(HidWinTest, AttributesAndPathComeFromTheRecord) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  EXPECT_EQ(hid->GetVendorId(), 0x1D50);
  EXPECT_EQ(hid->GetProductId(), 0x0002);
  EXPECT_EQ(hid->GetVersionNumber(), 0x0100);
  EXPECT_EQ(hid->DevicePath(), "/dev/hidraw0");
}

// After Close the freed tables are not read: lookups answer not found, the probe answers false
// with no transfer, and the path is emptied.
TEST_F(HidWinTest, AClosedDeviceAnswersWithoutTouchingFreedTables) {
  auto hid = OpenDevice(testing::kMonitorDescriptor);
  ASSERT_EQ(hid->Close(), kResultOk);
  std::uint32_t value = 0;
  EXPECT_EQ(hid->GetFeatureValue(kPage, 0x10, &value), kErrNotFound);
  EXPECT_FALSE(hid->HasFeaturePage(kPage));
  EXPECT_FALSE(hid->IsConnected());
  EXPECT_TRUE(hid->DevicePath().empty());
  EXPECT_TRUE(Log().empty());
}

// The base class answers kErrNotSupported itself, and the free helpers turn that into kErrFailed.
TEST(HidDeviceBaseTest, AnswersNotSupported) {
  CHidDevice base;
  std::uint32_t value = 0;
  EXPECT_EQ(base.GetFeatureValue(kPage, 0x10, &value), kErrNotSupported);
  EXPECT_EQ(ReadFeatureValue(&base, kPage, 0x10, &value), kErrFailed);
  EXPECT_EQ(WriteFeatureValue(&base, kPage, 0x10, 1), kErrFailed);
}

}  // namespace
}  // namespace lf
