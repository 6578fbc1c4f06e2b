// Usage access on report buffers: values at unaligned bit positions, value arrays, button
// usage lists (bitmap and array items), scaled values, and the statuses for a wrong report
// ID, a wrong length, an unknown usage and a short buffer.
#include "platform/hid/usage_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hid/descriptor_parser.h"

namespace lf::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feature report 1: a 4-bit value (0x10, logical -8..7), a 12-bit value (0x11, logical
// 0..1023 over physical 0..4095), a 32-bit value (0x12), three bit buttons
// 0x20..0x22 and five padding bits.
// Feature report 2: a value array of 6 bytes (0x30) and an array item of two 8-bit fields
// over usages 0x40..0x44 (logical 1..5).
const Bytes kDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // vendor collection
                           0x85, 0x01,                                // report 1
                           0x09, 0x10, 0x15, 0xF8, 0x25, 0x07, 0x75, 0x04, 0x95, 0x01, 0xB1, 0x02,
                           0x09, 0x11, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x35, 0x00, 0x46, 0xFF, 0x0F,
                           0x75, 0x0C, 0xB1, 0x02,  // 12 bits, physical x4
                           0x35, 0x00, 0x45, 0x00,  // physical back to none
                           0x09, 0x12, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0x75, 0x20, 0xB1,
                           0x02, 0x19, 0x20, 0x29, 0x22, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95,
                           0x03, 0xB1, 0x02, 0x75, 0x05, 0x95, 0x01, 0xB1, 0x03,  // padding
                           0x85, 0x02,                                            // report 2
                           0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x06, 0xB1,
                           0x02, 0x19, 0x40, 0x29, 0x44, 0x15, 0x01, 0x25, 0x05, 0x75, 0x08, 0x95,
                           0x02, 0xB1, 0x00, 0xC0};

// Parses the descriptor before each test. length_ is the feature report byte length, which here is
// report 2's eight data bytes plus the ID byte, so buffers for report 1 carry one spare byte.
class UsageAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ParseReportDescriptor(kDescriptor, 0, &data_).ok());
    length_ = data_.Table(ReportKind::kFeature).reportByteLength;
  }
  // Returns a zeroed buffer of the full feature length with the report ID in byte 0.
  Bytes Report(std::uint8_t id) const {
    Bytes r(length_, 0);
    r.at(0) = id;
    return r;
  }
  std::uint32_t Len() const { return length_; }

  HidPreparsedData data_;
  std::uint32_t length_ = 0;
};

constexpr ReportKind kF = ReportKind::kFeature;

TEST_F(UsageAccessTest, ReportOneLaysOutItsFieldsBitByBit) {
  // 1 ID byte + (4 + 12 + 32 + 3 + 5) bits = 1 + 7 bytes; report 2 has 8 bytes of data.
  EXPECT_EQ(Len(), 9u);
  Bytes r = Report(1);
  const struct {
    std::uint16_t usage;
    std::uint32_t value;
  } values[] = {{0x10, 0xA}, {0x11, 0x3FF}, {0x12, 0xDEADBEEF}};
  for (const auto& v : values) {
    EXPECT_EQ(SetUsageValue(kF, 0xFF00, 0, v.usage, v.value, data_, r.data(), Len()),
              kHidStatusSuccess);
  }
  // Byte 1 holds 0xA in its low nibble and the low nibble of 0x3FF on top. Byte 2 holds 0x3FF >> 4
  // = 0x3F, bytes 3 to 6 hold 0xDEADBEEF low byte first, and the button byte and spare byte stay
  // 0.
  EXPECT_EQ(r, (Bytes{1, 0xFA, 0x3F, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0}));
  for (const auto& v : values) {
    std::uint32_t got = 0;
    EXPECT_EQ(GetUsageValue(kF, 0xFF00, 0, v.usage, &got, data_, r.data(), Len()),
              kHidStatusSuccess);
    EXPECT_EQ(got, v.value) << std::hex << v.usage;
  }
}

TEST_F(UsageAccessTest, ScaledValuesFollowTheLogicalAndPhysicalRanges) {
  Bytes r = Report(1);
  ASSERT_EQ(SetUsageValue(kF, 0xFF00, 0, 0x10, 0xA, data_, r.data(), Len()), kHidStatusSuccess);
  ASSERT_EQ(SetUsageValue(kF, 0xFF00, 0, 0x11, 0x200, data_, r.data(), Len()), kHidStatusSuccess);
  std::int32_t scaled = 0;
  EXPECT_EQ(GetScaledUsageValue(kF, 0xFF00, 0, 0x10, &scaled, data_, r.data(), Len()),
            kHidStatusSuccess);
  // Logical minimum -8 makes the field signed.
  EXPECT_EQ(scaled, -6);  // 0xA as a 4-bit signed number
  EXPECT_EQ(GetScaledUsageValue(kF, 0xFF00, 0, 0x11, &scaled, data_, r.data(), Len()),
            kHidStatusSuccess);
  // The physical range 0..4095 is spread over the logical range 0..1023. In integer arithmetic 512
  // * 4095 / 1023 is 2049.
  EXPECT_EQ(scaled, 0x200 * 4095 / 1023);
  EXPECT_EQ(GetScaledUsageValue(kF, 0xFF00, 0, 0x12, &scaled, data_, r.data(), Len()),
            kHidStatusBadLogPhyValues);  // logical 0..-1
}

TEST_F(UsageAccessTest, ValueArraysComeOutPacked) {
  Bytes r = Report(2);
  for (std::uint8_t i = 0; i < 6; ++i)
    r[1 + i] = static_cast<std::uint8_t>(0xA0 + i);
  // Seven bytes filled with 0xEE show that only the array's six bytes are written.
  Bytes out(7, 0xEE);
  EXPECT_EQ(GetUsageValueArray(kF, 0xFF00, 0, 0x30, out.data(), 7, data_, r.data(), Len()),
            kHidStatusSuccess);
  EXPECT_EQ(out, (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xEE}));
  // Room for five bytes is too little for six 8-bit fields.
  EXPECT_EQ(GetUsageValueArray(kF, 0xFF00, 0, 0x30, out.data(), 5, data_, r.data(), Len()),
            kHidStatusBufferTooSmall);
  std::uint32_t single = 0;
  // An array usage refuses the single-value call, and a single value refuses the array call.
  EXPECT_EQ(GetUsageValue(kF, 0xFF00, 0, 0x30, &single, data_, r.data(), Len()),
            kHidStatusIsValueArray);
  Bytes one = Report(1);
  EXPECT_EQ(GetUsageValueArray(kF, 0xFF00, 0, 0x12, out.data(), 7, data_, one.data(), Len()),
            kHidStatusNotValueArray);
}

TEST_F(UsageAccessTest, ButtonUsagesOfBitmapAndArrayItems) {
  Bytes r1 = Report(1);
  std::uint16_t set1[] = {0x22, 0x20};
  std::uint32_t n = 2;
  // The order given does not matter for bitmap buttons: 0x20 is bit 56 and 0x22 is bit 58.
  ASSERT_EQ(SetUsages(kF, 0xFF00, 0, set1, &n, data_, r1.data(), Len()), kHidStatusSuccess);
  EXPECT_EQ(r1[7], 0x05);  // bits 56 and 58
  std::uint16_t list[8] = {};
  n = 8;
  // Usages come back in bit order, not in the order they were set.
  ASSERT_EQ(GetUsages(kF, 0xFF00, 0, list, &n, data_, r1.data(), Len()), kHidStatusSuccess);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(list[0], 0x20);
  EXPECT_EQ(list[1], 0x22);

  Bytes r2 = Report(2);
  std::uint16_t set2[] = {0x43, 0x40};
  n = 2;
  // Each usage fills the next free array field as usage - 0x40 + 1, so 0x43 goes into byte 7 as 4
  // and 0x40 into byte 8 as 1.
  ASSERT_EQ(SetUsages(kF, 0xFF00, 0, set2, &n, data_, r2.data(), Len()), kHidStatusSuccess);
  EXPECT_EQ(r2[7], 4);  // logical 1 is usage 0x40
  EXPECT_EQ(r2[8], 1);
  std::uint16_t third[] = {0x41};
  n = 1;
  // Both array fields are taken, so a third usage does not fit.
  EXPECT_EQ(SetUsages(kF, 0xFF00, 0, third, &n, data_, r2.data(), Len()), kHidStatusBufferTooSmall);
  n = 1;
  // With room for one when two are set, the call fails and sets n to the count it needs.
  EXPECT_EQ(GetUsages(kF, 0xFF00, 0, list, &n, data_, r2.data(), Len()), kHidStatusBufferTooSmall);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(MaxUsageListLength(kF, 0xFF00, data_), 5u);  // 3 bits + 2 array fields
}

TEST_F(UsageAccessTest, StatusesForWrongReportsAndUnknownUsages) {
  Bytes r1 = Report(1);
  Bytes r2 = Report(2);
  std::uint32_t value = 0;
  // All calls run while the array is built, before any check. The temporary Report(0) lives until
  // that initializer ends.
  const struct {
    const char* name;
    HidStatus got;
    HidStatus expected;
  } cases[] = {
      {"usage in another report",
       GetUsageValue(kF, 0xFF00, 0, 0x12, &value, data_, r2.data(), Len()),
       kHidStatusIncompatibleReportId},
      {"report ID 0 on a numbered device",
       GetUsageValue(kF, 0xFF00, 0, 0x12, &value, data_, Report(0).data(), Len()),
       kHidStatusIncompatibleReportId},
      {"unknown usage", GetUsageValue(kF, 0xFF00, 0, 0x99, &value, data_, r1.data(), Len()),
       kHidStatusUsageNotFound},
      {"unknown page", GetUsageValue(kF, 0xFF01, 0, 0x12, &value, data_, r1.data(), Len()),
       kHidStatusUsageNotFound},
      {"short buffer", GetUsageValue(kF, 0xFF00, 0, 0x12, &value, data_, r1.data(), Len() - 1),
       kHidStatusInvalidReportLength},
      {"kind without reports",
       GetUsageValue(ReportKind::kInput, 0xFF00, 0, 0x12, &value, data_, r1.data(), Len()),
       kHidStatusInvalidReportLength},
      {"bad kind",
       GetUsageValue(static_cast<ReportKind>(7), 0xFF00, 0, 0x12, &value, data_, r1.data(), Len()),
       kHidStatusInvalidReportType},
      {"set into another report", SetUsageValue(kF, 0xFF00, 0, 0x12, 1, data_, r2.data(), Len()),
       kHidStatusIncompatibleReportId},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.name;
  }
}

TEST_F(UsageAccessTest, SettingIntoAFreshReportChoosesItsId) {
  Bytes r = Report(0);
  // Report 1 is the only one holding 0x12, so its ID goes into byte 0. The value 7 lands in byte
  // 3, where 0x12 starts at bit 24.
  ASSERT_EQ(SetUsageValue(kF, 0xFF00, 0, 0x12, 7, data_, r.data(), Len()), kHidStatusSuccess);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[3], 7);
}

TEST_F(UsageAccessTest, SpecificCapsFilterByPageAndUsage) {
  HidValueCaps caps[4];
  std::uint16_t n = 4;
  // Page 0 and usage 0 match every value cap: 0x10, 0x11, 0x12 and the 0x30 array. The constant
  // padding item adds none.
  EXPECT_EQ(GetSpecificValueCaps(kF, 0, 0, 0, caps, &n, data_), kHidStatusSuccess);
  EXPECT_EQ(n, 4);
  n = 4;
  EXPECT_EQ(GetSpecificValueCaps(kF, 0xFF00, 0, 0x30, caps, &n, data_), kHidStatusSuccess);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(caps[0].reportCount, 6);
  n = 1;
  EXPECT_EQ(GetSpecificValueCaps(kF, 0xFF00, 0, 0x12, caps, &n, data_), kHidStatusSuccess);
  EXPECT_EQ(caps[0].bitSize, 32);
  HidButtonCaps buttons[2];
  n = 2;
  // 0x43 is found through the array cap that spans 0x40..0x44.
  EXPECT_EQ(GetSpecificButtonCaps(kF, 0xFF00, 0, 0x43, buttons, &n, data_), kHidStatusSuccess);
  ASSERT_EQ(n, 1);
  EXPECT_TRUE(buttons[0].isArray);
  n = 2;
  EXPECT_EQ(GetSpecificButtonCaps(kF, 0xFF00, 0, 0x99, buttons, &n, data_),
            kHidStatusUsageNotFound);
  // When no usage matches, the count is set to 0.
  EXPECT_EQ(n, 0);
  HidCaps summary;
  ASSERT_EQ(GetCaps(data_, &summary), kHidStatusSuccess);
  EXPECT_EQ(summary.featureReportByteLength, 9);
  EXPECT_EQ(summary.numberFeatureValueCaps, 4);
  // The two button caps are the three-bit bitmap in report 1 and the array item in report 2.
  EXPECT_EQ(summary.numberFeatureButtonCaps, 2);
  EXPECT_EQ(summary.inputReportByteLength, 0);
  // Each length counts the ID byte plus that report's own data: 1 + 7 and 1 + 8. An unknown ID, or
  // a kind without reports, gives 0.
  EXPECT_EQ(ReportLength(kF, 1, data_), 8);
  EXPECT_EQ(ReportLength(kF, 2, data_), 9);
  EXPECT_EQ(ReportLength(kF, 3, data_), 0);
  EXPECT_EQ(ReportLength(ReportKind::kInput, 1, data_), 0);
}

}  // namespace
}  // namespace lf::hid
