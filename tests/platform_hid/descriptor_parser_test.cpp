// The parser on hand-built descriptors: which controls become buttons and which values,
// usage ranges, report IDs, bit positions, report byte lengths, per-collection parsing and
// refusal of malformed or hostile descriptors.
#include "platform/hid/descriptor_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace lf::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins item byte strings in order.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// Item builders (short items).
Bytes Page(std::uint16_t page) {
  // Two data bytes, low byte first.
  return {0x06, std::uint8_t(page), std::uint8_t(page >> 8)};
}
Bytes Usage(std::uint8_t usage) {
  return {0x09, usage};
}
Bytes UsageMin(std::uint8_t u) {
  return {0x19, u};
}
Bytes UsageMax(std::uint8_t u) {
  return {0x29, u};
}
Bytes Id(std::uint8_t id) {
  return {0x85, id};
}
Bytes Size(std::uint8_t bits) {
  return {0x75, bits};
}
Bytes Count(std::uint16_t n) {
  // Two data bytes, so counts such as 512 fit.
  return {0x96, std::uint8_t(n), std::uint8_t(n >> 8)};
}
Bytes Logical(std::int8_t min, std::int8_t max) {
  // Each limit takes one byte holding its signed value.
  return {0x15, std::uint8_t(min), 0x25, std::uint8_t(max)};
}
Bytes Logical32Full() {
  // Minimum 0 and a four-byte maximum, for fields up to 32 bits.
  return {0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF};
}
Bytes Feature(std::uint8_t flags) {
  return {0xB1, flags};
}
Bytes Input(std::uint8_t flags) {
  return {0x81, flags};
}
Bytes Output(std::uint8_t flags) {
  return {0x91, flags};
}
Bytes Open(std::uint8_t usage, std::uint8_t type = 0x01) {
  // A usage followed by a collection of the given type.
  return Cat({Usage(usage), {0xA1, type}});
}
Bytes Close() {
  return {0xC0};
}

constexpr std::uint8_t kVar = 0x02;
constexpr std::uint8_t kArray = 0x00;

// One expected capability; button says which list it must come from.
struct ExpectedCap {
  bool button;
  std::uint16_t page;
  std::uint8_t reportId;
  std::uint16_t usageMin;
  std::uint16_t usageMax;
  bool isRange;
  std::uint16_t bitSize;
  std::uint16_t reportCount;
  std::uint32_t bitPosition;
  std::uint16_t linkCollection;
};

struct ParserCase {
  const char* name;
  Bytes descriptor;
  ReportKind kind;
  std::uint16_t reportByteLength;
  std::vector<ExpectedCap> caps;  // buttons first, then values, each in parser order
};

// Report lengths count one leading byte besides the fields, and bit positions start at 8 even
// without report IDs. In the first case, fields of 8, 16 and 32 bits sit at 8, 16 and 32, making 1
// + 7 = 8 bytes; 512 bytes under an ID give 513.
std::vector<ParserCase> ParserCases() {
  const Bytes vendor = Cat({Page(0xFF00), Open(0x01)});
  // In the button case, five 1-bit buttons fill bits 8 to 12, the next button starts at 13, and
  // two padding bits close the byte. Two usages over four fields give the first usage one field at
  // 8 and the last usage the other three at 16, listed last first. Three padding bits put the next
  // value at 11.
  return {
      {"value items of 8, 16 and 32 bits, no report IDs",
       Cat({vendor, Logical32Full(), Usage(0x10), Size(8), Count(1), Feature(kVar), Usage(0x11),
            Size(16), Feature(kVar), Usage(0x12), Size(32), Feature(kVar), Close()}),
       ReportKind::kFeature,
       8,
       {{false, 0xFF00, 0, 0x10, 0x10, false, 8, 1, 8, 0},
        {false, 0xFF00, 0, 0x11, 0x11, false, 16, 1, 16, 0},
        {false, 0xFF00, 0, 0x12, 0x12, false, 32, 1, 32, 0}}},
      {"a 128-byte array in its own numbered report",
       Cat({vendor, Id(3), Logical(0, -1), Usage(0x20), Size(8), Count(128), Feature(kVar),
            Close()}),
       ReportKind::kFeature,
       129,
       {{false, 0xFF00, 3, 0x20, 0x20, false, 8, 128, 8, 0}}},
      {"report byte length is that of the longest report",
       Cat({vendor, Id(1), Usage(0x30), Size(32), Count(1), Feature(kVar), Id(2), Usage(0x31),
            Size(8), Count(512), Feature(kVar), Close()}),
       ReportKind::kFeature,
       513,
       {{false, 0xFF00, 1, 0x30, 0x30, false, 32, 1, 8, 0},
        {false, 0xFF00, 2, 0x31, 0x31, false, 8, 512, 8, 0}}},
      {"buttons with a range and without",
       Cat({Page(0x0009), Open(0x01), Logical(0, 1), UsageMin(1), UsageMax(5), Size(1), Count(5),
            Input(kVar), Usage(0x07), Count(1), Input(kVar), Size(2), Input(0x03), Close()}),
       ReportKind::kInput,
       2,
       {{true, 0x0009, 0, 1, 5, true, 1, 5, 8, 0}, {true, 0x0009, 0, 7, 7, false, 1, 1, 13, 0}}},
      {"an array item is a button capability whatever its size",
       Cat({vendor, Id(5), Logical(0, -1), Usage(0x40), Size(8), Count(4), Feature(kArray),
            Close()}),
       ReportKind::kFeature,
       5,
       {{true, 0xFF00, 5, 0x40, 0x40, false, 8, 4, 8, 0}}},
      {"a variable item shares its fields out, the last usage taking the rest, last first",
       Cat({vendor, Usage(0x50), Usage(0x51), Size(8), Count(4), Output(kVar), Close()}),
       ReportKind::kOutput,
       5,
       {{false, 0xFF00, 0, 0x51, 0x51, false, 8, 3, 16, 0},
        {false, 0xFF00, 0, 0x50, 0x50, false, 8, 1, 8, 0}}},
      {"the same usage in two reports",
       Cat({vendor, Id(1), Usage(0x60), Size(32), Count(1), Feature(kVar), Id(2), Usage(0x60),
            Size(16), Feature(kVar), Close()}),
       ReportKind::kFeature,
       5,
       {{false, 0xFF00, 1, 0x60, 0x60, false, 32, 1, 8, 0},
        {false, 0xFF00, 2, 0x60, 0x60, false, 16, 1, 8, 0}}},
      {"nested collections become link collections",
       Cat({vendor, Open(0x02, 0x00), Usage(0x70), Size(8), Count(1), Feature(kVar), Close(),
            Open(0x03, 0x02), Usage(0x71), Feature(kVar), Close(), Close()}),
       ReportKind::kFeature,
       3,
       {{false, 0xFF00, 0, 0x70, 0x70, false, 8, 1, 8, 1},
        {false, 0xFF00, 0, 0x71, 0x71, false, 8, 1, 16, 2}}},
      {"padding advances the bit position without a capability",
       Cat({vendor, Size(3), Count(1), Feature(0x01), Usage(0x80), Size(5), Feature(kVar),
            Close()}),
       ReportKind::kFeature,
       2,
       {{false, 0xFF00, 0, 0x80, 0x80, false, 5, 1, 11, 0}}},
  };
}

// Buttons are listed before values, so index i is a button exactly when it falls within
// buttonCaps.
TEST(DescriptorParserTest, BuildsTheExpectedCapabilities) {
  for (const ParserCase& c : ParserCases()) {
    SCOPED_TRACE(c.name);
    HidPreparsedData data;
    const ParseResult result = ParseReportDescriptor(c.descriptor, 0, &data);
    // When parsing fails, the error and its offset are printed.
    ASSERT_TRUE(result.ok()) << DescribeParseError(result.error) << " at " << result.offset;
    const HidReportTable& table = data.Table(c.kind);
    EXPECT_EQ(table.reportByteLength, c.reportByteLength);
    std::vector<const HidCapability*> got;
    for (const auto& cap : table.buttonCaps)
      got.push_back(&cap);
    for (const auto& cap : table.valueCaps)
      got.push_back(&cap);
    ASSERT_EQ(got.size(), c.caps.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const ExpectedCap& e = c.caps[i];
      const HidCapability& cap = *got[i];
      SCOPED_TRACE("capability " + std::to_string(i));
      EXPECT_EQ(i < table.buttonCaps.size(), e.button);
      EXPECT_EQ(cap.usagePage, e.page);
      EXPECT_EQ(cap.reportId, e.reportId);
      EXPECT_EQ(cap.usageMin, e.usageMin);
      EXPECT_EQ(cap.usageMax, e.usageMax);
      EXPECT_EQ(cap.isRange, e.isRange);
      EXPECT_EQ(cap.bitSize, e.bitSize);
      EXPECT_EQ(cap.reportCount, e.reportCount);
      EXPECT_EQ(cap.bitPosition, e.bitPosition);
      EXPECT_EQ(cap.linkCollection, e.linkCollection);
    }
  }
}

// The 8-bit value keeps -5 and 5. The 1-bit variable item is a button capability whose limits are
// 0, and 7 padding bits round the report to a byte.
TEST(DescriptorParserTest, KeepsLogicalLimitsSignedAndZeroesThemForBitButtons) {
  const Bytes d =
      Cat({Page(0xFF00), Open(0x01), Logical(-5, 5), Usage(1), Size(8), Count(1), Feature(kVar),
           Usage(2), Size(1), Feature(kVar), Size(7), Feature(0x01), Close()});
  HidPreparsedData data;
  ASSERT_TRUE(ParseReportDescriptor(d, 0, &data).ok());
  const HidReportTable& t = data.Table(ReportKind::kFeature);
  ASSERT_EQ(t.valueCaps.size(), 1u);
  EXPECT_EQ(t.valueCaps[0].logicalMin, -5);
  EXPECT_EQ(t.valueCaps[0].logicalMax, 5);
  ASSERT_EQ(t.buttonCaps.size(), 1u);
  EXPECT_EQ(t.buttonCaps[0].logicalMin, 0);
  EXPECT_EQ(t.buttonCaps[0].logicalMax, 0);
}

// The first collection's input report is the ID byte plus 8 bits, so 2 bytes; the second's feature
// report is the ID byte plus 32 bytes, so 33. There is no collection at index 2.
TEST(DescriptorParserTest, ParsesEachTopLevelCollectionOnItsOwn) {
  const Bytes d = Cat({Page(0x0001), Open(0x02), Id(1), Usage(0x30), Size(8), Count(1), Input(kVar),
                       Close(), Page(0xFF00), Open(0x01), Id(2), Usage(0x35), Size(8), Count(32),
                       Feature(kVar), Close()});
  int count = 0;
  ASSERT_TRUE(CountTopLevelCollections(d, &count).ok());
  EXPECT_EQ(count, 2);
  HidPreparsedData first;
  ASSERT_TRUE(ParseReportDescriptor(d, 0, &first).ok());
  EXPECT_EQ(first.usagePage, 0x0001);
  EXPECT_EQ(first.usage, 0x02);
  EXPECT_EQ(first.Table(ReportKind::kInput).reportByteLength, 2);
  EXPECT_EQ(first.Table(ReportKind::kFeature).reportByteLength, 0);
  HidPreparsedData second;
  ASSERT_TRUE(ParseReportDescriptor(d, 1, &second).ok());
  EXPECT_EQ(second.usagePage, 0xFF00);
  EXPECT_EQ(second.Table(ReportKind::kInput).reportByteLength, 0);
  EXPECT_EQ(second.Table(ReportKind::kFeature).reportByteLength, 33);
  ASSERT_EQ(second.Table(ReportKind::kFeature).valueCaps.size(), 1u);
  EXPECT_TRUE(second.usesReportIds);
  HidPreparsedData none;
  EXPECT_EQ(ParseReportDescriptor(d, 2, &none).error, ParseError::kNoSuchCollection);
}

TEST(DescriptorParserTest, FourByteUsagesCarryTheirOwnPage) {
  // The four-byte usage carries its page in its upper half, so the value is expected on page
  // 0xFF02 with usage 0x34, not on page 0x0001 set before.
  const Bytes d = Cat({Page(0x0001),
                       Open(0x02),
                       {0x0B, 0x34, 0x00, 0x02, 0xFF},
                       Size(8),
                       Count(1),
                       Feature(kVar),
                       Close()});
  HidPreparsedData data;
  ASSERT_TRUE(ParseReportDescriptor(d, 0, &data).ok());
  ASSERT_EQ(data.Table(ReportKind::kFeature).valueCaps.size(), 1u);
  EXPECT_EQ(data.Table(ReportKind::kFeature).valueCaps[0].usagePage, 0xFF02);
  EXPECT_EQ(data.Table(ReportKind::kFeature).valueCaps[0].usageMin, 0x34);
}

TEST(DescriptorParserTest, RefusesMalformedAndHostileDescriptors) {
  const Bytes vendor = Cat({Page(0xFF00), Open(0x01)});
  // 40 pushes and 70 nested collections are more than the parser accepts.
  Bytes pushes;
  for (int i = 0; i < 40; ++i)
    pushes.push_back(0xA4);
  Bytes nesting;
  for (int i = 0; i < 70; ++i)
    nesting.insert(nesting.end(), {0xA1, 0x00});
  const struct {
    const char* name;
    Bytes descriptor;
    ParseError error;
  } cases[] = {
      {"empty", {}, ParseError::kEmpty},
      {"longer than any device may declare", Bytes(kMaxDescriptorBytes + 1, 0x00),
       ParseError::kDescriptorTooLong},
      {"no collection", Cat({Usage(1), Size(8), Count(1), Feature(kVar)}), ParseError::kEmpty},
      {"truncated item", Cat({vendor, {0x27, 0xFF, 0xFF}}), ParseError::kTruncated},
      {"long item", Cat({vendor, {0xFE, 0x02, 0x10, 0x00, 0x00}, Close()}), ParseError::kLongItem},
      {"end without collection", Cat({vendor, Close(), Close()}),
       ParseError::kUnbalancedCollection},
      {"collection never closed", vendor, ParseError::kUnbalancedCollection},
      {"nesting too deep", Cat({vendor, nesting}), ParseError::kNestingTooDeep},
      {"push without pop", Cat({vendor, pushes, Close()}), ParseError::kPushTooDeep},
      {"pop without push", Cat({vendor, {0xB4}, Close()}), ParseError::kPopWithoutPush},
      {"report ID 0", Cat({vendor, Id(0), Close()}), ParseError::kBadReportId},
      {"64-bit field", Cat({vendor, Usage(1), Size(64), Count(1), Feature(kVar), Close()}),
       ParseError::kBadReportSize},
      {"absurd report count",
       Cat({vendor, Usage(1), Size(32), {0x97, 0xFF, 0xFF, 0xFF, 0x7F}, Feature(kVar), Close()}),
       ParseError::kReportTooLong},
      {"reversed usage range",
       Cat({vendor, UsageMin(9), UsageMax(2), Size(8), Count(1), Feature(kVar), Close()}),
       ParseError::kBadUsageRange},
      {"two ranges of 65535 usages",
       Cat({vendor,
            {0x1A, 0x01, 0x00, 0x2A, 0xFF, 0xFF},
            Size(8),
            Count(1),
            Feature(kVar),
            {0x1A, 0x01, 0x00, 0x2A, 0xFF, 0xFF},
            Feature(kVar),
            Close()}),
       ParseError::kTooManyUsages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HidPreparsedData data;
    // A non-zero usage is preset, so each case shows that a failed parse resets the output.
    data.usage = 0x1234;
    const ParseResult result = ParseReportDescriptor(c.descriptor, 0, &data);
    EXPECT_EQ(result.error, c.error) << DescribeParseError(result.error);
    EXPECT_EQ(data.usage, 0);
    EXPECT_TRUE(data.Table(ReportKind::kFeature).valueCaps.empty());
  }
}

// 1100 usages before a single main item exceed the parser's bound.
TEST(DescriptorParserTest, BoundsTheUsagesOfOneMainItem) {
  Bytes d = Cat({Page(0xFF00), Open(0x01)});
  for (int i = 0; i < 1100; ++i) {
    d.insert(d.end(), {0x09, 0x01});
  }
  d = Cat({d, Size(8), Count(1), Feature(kVar), Close()});
  HidPreparsedData data;
  EXPECT_EQ(ParseReportDescriptor(d, 0, &data).error, ParseError::kTooManyUsages);
}

}  // namespace
}  // namespace lf::hid
