// The parser against what the Windows HID parser made of real descriptors: for every device
// collection in the oracle folder, the report byte lengths and every capability (button or
// value, usages, report ID, sizes, bit position, link collection, limits) must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/hid/descriptor_parser.h"
#include "tests/platform_hid/hex_text.h"

namespace lf::hid {
namespace {

namespace fs = std::filesystem;

// Holds one capability from the dump as text, keyed by field name. Dotted names such as
// "Range.UsageMin" are kept whole.
struct OracleCap {
  std::map<std::string, std::string> fields;
  // Base 0 lets stol read both decimal and 0x values. A missing field gives -999999, so a lookup
  // of an absent field fails as a mismatch instead of throwing.
  long Number(const std::string& name) const {
    const auto found = fields.find(name);
    return found == fields.end() ? -999999 : std::stol(found->second, nullptr, 0);
  }
};

// The first and last cap indices form a half-open range into Oracle::caps, as the loop in
// CompareWithOracle reads them.
struct OracleKind {
  long firstCap = 0;
  long lastCap = 0;
  long reportByteLength = 0;
};

// The kinds are indexed by the caps_info number, and the caps by their cap index in the dump.
struct Oracle {
  OracleKind kinds[3];
  std::map<long, OracleCap> caps;
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Lines of the form "pp_data->cap[i]->Field = value" and "pp_data->caps_info[k]->Field = value"
// are read, and all other lines are ignored. Cap values stay as text, while caps_info values are
// parsed at once.
Oracle LoadOracle(const fs::path& path) {
  Oracle oracle;
  std::ifstream file(path);
  const std::regex capLine(R"(pp_data->cap\[(\d+)\]->([\w.]+)\s*=\s*(\S+))");
  const std::regex infoLine(R"(pp_data->caps_info\[(\d)\]->(\w+)\s*=\s*(\S+))");
  std::string line;
  std::smatch m;
  while (std::getline(file, line)) {
    if (std::regex_search(line, m, capLine)) {
      oracle.caps[std::stol(m[1])].fields[m[2]] = m[3];
    } else if (std::regex_search(line, m, infoLine)) {
      OracleKind& kind = oracle.kinds[std::stoi(m[1])];
      const long value = std::stol(m[3], nullptr, 0);
      if (m[2] == "FirstCap")
        kind.firstCap = value;
      if (m[2] == "LastCap")
        kind.lastCap = value;
      if (m[2] == "ReportByteLength")
        kind.reportByteLength = value;
    }
  }
  return oracle;
}

// LF_HID_ORACLE_DIRS lists folders separated by '|', and the first one that exists is used. An
// empty path means none was found, and the test then skips.
fs::path OracleDir() {
  std::stringstream dirs(LF_HID_ORACLE_DIRS);
  std::string dir;
  while (std::getline(dirs, dir, '|')) {
    if (fs::is_directory(dir)) {
      return dir;
    }
  }
  return {};
}

// For a single usage, both usageMin and usageMax must equal NotRange.Usage. The logical limits
// come from the Button or NotButton fields, depending on IsButtonCap.
void ExpectSameCap(const OracleCap& expected, const HidCapability& cap, const std::string& where) {
  SCOPED_TRACE(where);
  const bool isRange = expected.Number("IsRange") == 1;
  EXPECT_EQ(cap.usagePage, expected.Number("UsagePage"));
  EXPECT_EQ(cap.reportId, expected.Number("ReportID"));
  EXPECT_EQ(cap.isRange, isRange);
  EXPECT_EQ(cap.usageMin, expected.Number(isRange ? "Range.UsageMin" : "NotRange.Usage"));
  EXPECT_EQ(cap.usageMax, expected.Number(isRange ? "Range.UsageMax" : "NotRange.Usage"));
  EXPECT_EQ(cap.bitSize, expected.Number("BitSize"));
  EXPECT_EQ(cap.reportCount, expected.Number("ReportCount"));
  // Our bit position counts from the start of the report. For example, BytePosition 2 and
  // BitPosition 3 must give 19.
  EXPECT_EQ(cap.bitPosition, expected.Number("BytePosition") * 8 + expected.Number("BitPosition"));
  EXPECT_EQ(cap.linkCollection, expected.Number("LinkCollection"));
  EXPECT_EQ(cap.linkUsagePage, expected.Number("LinkUsagePage"));
  EXPECT_EQ(cap.linkUsage, expected.Number("LinkUsage"));
  EXPECT_EQ(cap.isAbsolute, expected.Number("IsAbsolute") == 1);
  const bool button = expected.Number("IsButtonCap") == 1;
  EXPECT_EQ(cap.logicalMin, expected.Number(button ? "Button.LogicalMin" : "NotButton.LogicalMin"));
  EXPECT_EQ(cap.logicalMax, expected.Number(button ? "Button.LogicalMax" : "NotButton.LogicalMax"));
}

// The oracle's descriptors were rebuilt from the parser data, so the order of capabilities
// inside one report is not something both parsers saw the same way; capabilities are paired
// by report, bit position and usage instead.
std::tuple<long, long, long> OracleKey(const OracleCap& cap) {
  const bool isRange = cap.Number("IsRange") == 1;
  return {cap.Number("ReportID"), cap.Number("BytePosition") * 8 + cap.Number("BitPosition"),
          cap.Number(isRange ? "Range.UsageMin" : "NotRange.Usage")};
}

std::tuple<long, long, long> OurKey(const HidCapability& cap) {
  return {cap.reportId, cap.bitPosition, cap.usageMin};
}

// Both lists are taken by value so that sorting them leaves the caller's copies alone. They are
// sorted by the same key and then paired index by index, so their sizes must match first.
void CompareCaps(std::vector<const OracleCap*> expected, std::vector<HidCapability> caps,
                 const std::string& where) {
  ASSERT_EQ(caps.size(), expected.size()) << where;
  std::stable_sort(expected.begin(), expected.end(), [](const OracleCap* a, const OracleCap* b) {
    return OracleKey(*a) < OracleKey(*b);
  });
  std::stable_sort(caps.begin(), caps.end(), [](const HidCapability& a, const HidCapability& b) {
    return OurKey(a) < OurKey(b);
  });
  for (std::size_t i = 0; i < caps.size(); ++i) {
    ExpectSameCap(*expected[i], caps[i], where + " #" + std::to_string(i));
  }
}

void CompareWithOracle(const fs::path& ppData) {
  std::string descriptorFile = ppData.string();
  // Replaces the eight characters of ".pp_data" with "_expected.rpt_desc". For example,
  // "dev.pp_data" becomes "dev_expected.rpt_desc".
  descriptorFile.replace(descriptorFile.size() - 8, 8, "_expected.rpt_desc");
  const std::vector<std::uint8_t> descriptor = testing::BytesFromHexText(ReadText(descriptorFile));
  ASSERT_FALSE(descriptor.empty()) << descriptorFile;
  HidPreparsedData data;
  const ParseResult result = ParseReportDescriptor(descriptor, 0, &data);
  ASSERT_TRUE(result.ok()) << DescribeParseError(result.error) << " at " << result.offset;
  const Oracle oracle = LoadOracle(ppData);
  // Kind k in the dump is compared with ReportKind k.
  for (int k = 0; k < kReportKindCount; ++k) {
    const OracleKind& kind = oracle.kinds[k];
    const HidReportTable& table = data.Table(static_cast<ReportKind>(k));
    const std::string where = "kind " + std::to_string(k);
    EXPECT_EQ(table.reportByteLength, kind.reportByteLength) << where;
    std::vector<const OracleCap*> buttons;
    std::vector<const OracleCap*> values;
    // at() throws if the dump lacks a cap inside the range, which fails the test.
    for (long i = kind.firstCap; i < kind.lastCap; ++i) {
      const OracleCap& cap = oracle.caps.at(i);
      (cap.Number("IsButtonCap") == 1 ? buttons : values).push_back(&cap);
    }
    CompareCaps(buttons, table.buttonCaps, where + " buttons");
    CompareCaps(values, table.valueCaps, where + " values");
  }
}

// Finding no .pp_data files fails the test through the count check, so an empty folder cannot pass
// unnoticed.
TEST(OracleTest, EveryDeviceCollectionMatchesTheWindowsParser) {
  const fs::path dir = OracleDir();
  if (dir.empty()) {
    GTEST_SKIP() << "oracle folder not found";
  }
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".pp_data") {
      SCOPED_TRACE(entry.path().filename().string());
      CompareWithOracle(entry.path());
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace lf::hid
