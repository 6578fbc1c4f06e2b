/*
 * Renders one parsed collection for the tool. GetCaps gives the top-level summary, and for each
 * report kind k the table from data.Table holds button and value capabilities. CapToJson writes
 * each capability as one object, and CapToText writes it as one line. In JSON they sit under the
 * kind's name, each with "button_caps" and "value_caps" arrays.
 */
#include "tools/lumaflash-hid/caps_report.h"

#include <cstdio>

#include "platform/hid/usage_access.h"

namespace lf::hid {
namespace {

// Indexed by the same k that the loops below cast to ReportKind, so entry k is the name printed
// for table k.
constexpr const char* kKindNames[] = {"input", "output", "feature"};

nlohmann::json CapToJson(const HidCapability& cap) {
  return {{"usage_page", cap.usagePage},
          {"report_id", cap.reportId},
          {"is_range", cap.isRange},
          {"usage_min", cap.usageMin},
          {"usage_max", cap.usageMax},
          {"bit_size", cap.bitSize},
          {"report_count", cap.reportCount},
          {"logical_min", cap.logicalMin},
          {"logical_max", cap.logicalMax},
          {"link_collection", cap.linkCollection},
          {"link_usage_page", cap.linkUsagePage},
          {"link_usage", cap.linkUsage},
          {"is_absolute", cap.isAbsolute},
          {"bit_position", cap.bitPosition}};
}

nlohmann::json CapsListToJson(const std::vector<HidCapability>& caps) {
  nlohmann::json list = nlohmann::json::array();
  for (const HidCapability& cap : caps) {
    list.push_back(CapToJson(cap));
  }
  return list;
}

std::string CapToText(const HidCapability& cap) {
  char usages[32];
  // A range prints as "0x0001..0x0008"; a single usage is printed from usageMin alone.
  if (cap.isRange) {
    std::snprintf(usages, sizeof usages, "0x%04X..0x%04X", cap.usageMin, cap.usageMax);
  } else {
    std::snprintf(usages, sizeof usages, "0x%04X", cap.usageMin);
  }
  char line[256];
  // The line starts with four spaces; CapsToText drops two of them and puts its own
  // eight-character prefix before the rest.
  std::snprintf(line, sizeof line,
                "    page 0x%04X usage %s  report %u  %u x %u bits at bit %u  logical %d..%d"
                "  collection %u (0x%04X:0x%04X)%s\n",
                cap.usagePage, usages, cap.reportId, cap.reportCount, cap.bitSize, cap.bitPosition,
                cap.logicalMin, cap.logicalMax, cap.linkCollection, cap.linkUsagePage,
                cap.linkUsage, cap.isAbsolute ? "" : "  relative");
  return line;
}

}  // namespace

nlohmann::json CapsToJson(const HidPreparsedData& data) {
  HidCaps caps;
  // Only the top-level summary comes from GetCaps; the capability lists are read from data's
  // tables directly.
  GetCaps(data, &caps);
  nlohmann::json out = {{"usage_page", caps.usagePage},
                        {"usage", caps.usage},
                        {"input_report_byte_length", caps.inputReportByteLength},
                        {"output_report_byte_length", caps.outputReportByteLength},
                        {"feature_report_byte_length", caps.featureReportByteLength}};
  for (int k = 0; k < kReportKindCount; ++k) {
    const HidReportTable& table = data.Table(static_cast<ReportKind>(k));
    out[kKindNames[k]] = {{"button_caps", CapsListToJson(table.buttonCaps)},
                          {"value_caps", CapsListToJson(table.valueCaps)}};
  }
  return out;
}

std::string CapsToText(const HidPreparsedData& data) {
  HidCaps caps;
  GetCaps(data, &caps);
  char head[256];
  std::snprintf(head, sizeof head,
                "top-level usage page 0x%04X usage 0x%04X\n"
                "report byte lengths: input %u, output %u, feature %u\n",
                caps.usagePage, caps.usage, caps.inputReportByteLength, caps.outputReportByteLength,
                caps.featureReportByteLength);
  std::string text = head;
  for (int k = 0; k < kReportKindCount; ++k) {
    const HidReportTable& table = data.Table(static_cast<ReportKind>(k));
    text += std::string(kKindNames[k]) + ": " + std::to_string(table.buttonCaps.size()) +
            " button caps, " + std::to_string(table.valueCaps.size()) + " value caps\n";
    for (const HidCapability& cap : table.buttonCaps) {
      // "  button" and "  value " are both eight characters, so "  button  page 0x0009 ..." and "
      // value   page 0x0001 ..." line up.
      text += "  button" + CapToText(cap).substr(2);
    }
    for (const HidCapability& cap : table.valueCaps) {
      text += "  value " + CapToText(cap).substr(2);
    }
  }
  return text;
}

}  // namespace lf::hid
