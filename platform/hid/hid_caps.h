// The parsed description of one top-level collection of a report descriptor: the caps
// summary and, per report kind, the button and value capabilities with the bit position of
// every field.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace lf::hid {

enum class ReportKind : int { kInput = 0, kOutput = 1, kFeature = 2 };
inline constexpr int kReportKindCount = 3;

// One capability: a button capability (on/off usages: an array item, or a variable item of
// one-bit fields) or a value capability. When isRange is false, usageMin == usageMax is the
// single usage.
struct HidCapability {
  std::uint16_t usagePage = 0;
  std::uint8_t reportId = 0;
  bool isRange = false;
  std::uint16_t usageMin = 0;
  std::uint16_t usageMax = 0;
  std::uint16_t dataIndexMin = 0;
  std::uint16_t dataIndexMax = 0;
  std::uint16_t bitField = 0;  // the main item's flags
  bool isAbsolute = true;
  bool hasNull = false;
  bool isArray = false;  // button capabilities of an array item
  // Array items: the index (field value minus LogicalMin) of this capability's first usage
  // among all usages of its item.
  std::uint32_t arrayIndex = 0;
  std::uint16_t linkCollection = 0;
  std::uint16_t linkUsagePage = 0;
  std::uint16_t linkUsage = 0;
  std::uint16_t bitSize = 0;
  std::uint16_t reportCount = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::int32_t physicalMin = 0;
  std::int32_t physicalMax = 0;
  std::uint32_t units = 0;
  std::uint32_t unitsExp = 0;
  // The first bit of the first field, counted from the start of the report with the
  // report-ID byte included (so never below 8).
  std::uint32_t bitPosition = 0;

  std::uint16_t Usage() const { return usageMin; }
  bool HasUsage(std::uint16_t usage) const { return usage >= usageMin && usage <= usageMax; }
};

using HidButtonCaps = HidCapability;
using HidValueCaps = HidCapability;

struct HidLinkCollectionNode {
  std::uint16_t linkUsagePage = 0;
  std::uint16_t linkUsage = 0;
  std::uint16_t parent = 0;
  std::uint8_t collectionType = 0;
};

struct HidCaps {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t inputReportByteLength = 0;
  std::uint16_t outputReportByteLength = 0;
  std::uint16_t featureReportByteLength = 0;
  std::uint16_t numberLinkCollectionNodes = 0;
  std::uint16_t numberInputButtonCaps = 0;
  std::uint16_t numberInputValueCaps = 0;
  std::uint16_t numberInputDataIndices = 0;
  std::uint16_t numberOutputButtonCaps = 0;
  std::uint16_t numberOutputValueCaps = 0;
  std::uint16_t numberOutputDataIndices = 0;
  std::uint16_t numberFeatureButtonCaps = 0;
  std::uint16_t numberFeatureValueCaps = 0;
  std::uint16_t numberFeatureDataIndices = 0;
};

struct HidReportTable {
  std::uint16_t reportByteLength = 0;  // report-ID byte included; 0 when the kind is absent
  // The byte length (report-ID byte included) of each report of this kind, by report ID.
  std::map<std::uint8_t, std::uint16_t> reportLengths;
  std::vector<HidButtonCaps> buttonCaps;
  std::vector<HidValueCaps> valueCaps;
};

// What the parser made of one top-level collection ("preparsed data").
struct HidPreparsedData {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  bool usesReportIds = false;
  std::array<HidReportTable, kReportKindCount> reports;
  std::vector<HidLinkCollectionNode> linkCollections;

  const HidReportTable& Table(ReportKind kind) const {
    return reports[static_cast<std::size_t>(kind)];
  }
  HidReportTable& Table(ReportKind kind) { return reports[static_cast<std::size_t>(kind)]; }
};

}  // namespace lf::hid
