// The tool's JSON: the documented keys with the values of a small vendor descriptor.
#include "tools/lumaflash-hid/caps_report.h"

#include <gtest/gtest.h>

#include "platform/hid/descriptor_parser.h"

namespace lf::hid {
namespace {

TEST(CapsReportTest, JsonCarriesTheSummaryAndEveryCapability) {
  const std::vector<std::uint8_t> descriptor = {
      0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x10, 0x15,
      0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0x75, 0x20, 0x95, 0x01, 0xB1, 0x02,
      0x85, 0x03, 0x09, 0x20, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x00, 0xC0};
  HidPreparsedData data;
  ASSERT_TRUE(ParseReportDescriptor(descriptor, 0, &data).ok());
  const nlohmann::json json = CapsToJson(data);
  // The summary holds the top-level usage page and usage; only feature reports exist, 5 bytes
  // long.
  EXPECT_EQ(json["usage_page"], 0xFF00);
  EXPECT_EQ(json["usage"], 1);
  EXPECT_EQ(json["input_report_byte_length"], 0);
  EXPECT_EQ(json["output_report_byte_length"], 0);
  EXPECT_EQ(json["feature_report_byte_length"], 5);
  EXPECT_TRUE(json["input"]["button_caps"].empty());
  EXPECT_TRUE(json["output"]["value_caps"].empty());
  // bit_position 8 follows the report ID byte, and logical_max reads as -1 because logical limits
  // are kept signed.
  const nlohmann::json expectedValue = {{"usage_page", 0xFF00},      {"report_id", 1},
                                        {"is_range", false},         {"usage_min", 0x10},
                                        {"usage_max", 0x10},         {"bit_size", 32},
                                        {"report_count", 1},         {"logical_min", 0},
                                        {"logical_max", -1},         {"link_collection", 0},
                                        {"link_usage_page", 0xFF00}, {"link_usage", 1},
                                        {"is_absolute", true},       {"bit_position", 8}};
  ASSERT_EQ(json["feature"]["value_caps"].size(), 1u);
  EXPECT_EQ(json["feature"]["value_caps"][0], expectedValue);
  // Report 3's control is expected as one button capability with four fields.
  ASSERT_EQ(json["feature"]["button_caps"].size(), 1u);
  EXPECT_EQ(json["feature"]["button_caps"][0]["usage_min"], 0x20);
  EXPECT_EQ(json["feature"]["button_caps"][0]["report_count"], 4);
  EXPECT_EQ(json["feature"]["button_caps"][0]["report_id"], 3);
}

}  // namespace
}  // namespace lf::hid
