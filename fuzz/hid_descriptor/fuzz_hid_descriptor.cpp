// The descriptor parser and everything built on its output: the first bytes are a report
// descriptor, the rest fill the report buffers that usage access and the item tables decode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <span>
#include <vector>

#include "device/hid_record.h"
#include "platform/hid/descriptor_parser.h"
#include "platform/hid/usage_access.h"

namespace {

using lf::hid::HidPreparsedData;
using lf::hid::ReportKind;

// Each access below scans every field of its usage page, so an input with thousands of fields
// would spend its time repeating one access per field (quadratic in the input, a few inputs a
// second). The first few caps, report IDs and items reach every path the rest would.
constexpr std::size_t kExercised = 16;

template <typename T>
std::span<const T> FirstFew(const std::vector<T>& all) {
  return std::span<const T>(all.data(), std::min(all.size(), kExercised));
}

std::vector<std::uint8_t> MakeReport(const std::uint8_t* data, std::size_t size, std::size_t length,
                                     std::uint8_t reportId) {
  std::vector<std::uint8_t> report(length, 0);
  for (std::size_t i = 1; i < length && size > 0; ++i) {
    report[i] = data[i % size];
  }
  if (length > 0) {
    report[0] = reportId;
  }
  return report;
}

void ExerciseUsages(const HidPreparsedData& data, ReportKind kind, const std::uint8_t* bytes,
                    std::size_t size) {
  const auto length = data.Table(kind).reportByteLength;
  for (const auto& cap : FirstFew(data.Table(kind).valueCaps)) {
    std::vector<std::uint8_t> report = MakeReport(bytes, size, length, cap.reportId);
    const auto n = static_cast<std::uint32_t>(report.size());
    std::uint32_t value = 0;
    std::int32_t scaled = 0;
    std::vector<std::uint8_t> array(static_cast<std::size_t>(cap.bitSize) * cap.reportCount / 8 +
                                    1);
    lf::hid::GetUsageValue(kind, cap.usagePage, 0, cap.usageMax, &value, data, report.data(), n);
    lf::hid::GetScaledUsageValue(kind, cap.usagePage, 0, cap.usageMin, &scaled, data, report.data(),
                                 n);
    lf::hid::GetUsageValueArray(kind, cap.usagePage, 0, cap.usageMin, array.data(),
                                static_cast<std::uint32_t>(array.size()), data, report.data(), n);
    lf::hid::SetUsageValue(kind, cap.usagePage, 0, cap.usageMin, value + 1, data, report.data(), n);
  }
  for (const auto& cap : FirstFew(data.Table(kind).buttonCaps)) {
    std::vector<std::uint8_t> report = MakeReport(bytes, size, length, cap.reportId);
    const auto n = static_cast<std::uint32_t>(report.size());
    std::uint32_t count = lf::hid::MaxUsageListLength(kind, cap.usagePage, data);
    std::vector<std::uint16_t> usages(count);
    lf::hid::GetUsages(kind, cap.usagePage, 0, usages.data(), &count, data, report.data(), n);
    std::uint16_t toSet[2] = {cap.usageMin, cap.usageMax};
    std::uint32_t setCount = 2;
    lf::hid::SetUsages(kind, cap.usagePage, 0, toSet, &setCount, data, report.data(), n);
  }
}

// The report IDs a table's caps name, each once, the first few of them.
std::set<std::uint8_t> ReportIds(const HidPreparsedData& data, ReportKind kind) {
  std::set<std::uint8_t> ids;
  for (const auto& cap : data.Table(kind).valueCaps) {
    ids.insert(cap.reportId);
  }
  for (const auto& cap : data.Table(kind).buttonCaps) {
    ids.insert(cap.reportId);
  }
  while (ids.size() > kExercised) {
    ids.erase(std::prev(ids.end()));
  }
  return ids;
}

void ExerciseItemTables(const HidPreparsedData& data, const std::uint8_t* bytes, std::size_t size) {
  lf::HidDeviceRecord record;
  record.parserData = std::make_unique<HidPreparsedData>(data);
  lf::hid::GetCaps(data, &record.caps);
  if (!lf::LoadItemTables(&record)) {
    return;
  }
  for (ReportKind kind : {ReportKind::kInput, ReportKind::kFeature}) {
    lf::HidReportItems& items = record.Items(kind);
    for (std::uint8_t reportId : ReportIds(data, kind)) {
      std::vector<std::uint8_t> report =
          MakeReport(bytes, size, items.reportBuffer.size(), reportId);
      lf::DecodeReport(items.items.data(), items.items.size(), data, report.data(),
                       static_cast<std::uint32_t>(report.size()), kind);
    }
  }
  const std::size_t encoded = std::min(record.feature.items.size(), kExercised);
  for (std::size_t i = 0; i < encoded; ++i) {
    lf::EncodeReport(&record.feature.items[i], data, record.feature.reportBuffer.data(),
                     static_cast<std::uint32_t>(record.feature.reportBuffer.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // The first byte says how much of the input is descriptor.
  if (size < 2) {
    return 0;
  }
  const std::size_t descriptorSize = std::min<std::size_t>(size - 1, bytes[0] * 4u + 4u);
  const std::span<const std::uint8_t> descriptor(bytes + 1, descriptorSize);
  const std::uint8_t* rest = bytes + 1 + descriptorSize;
  const std::size_t restSize = size - 1 - descriptorSize;
  int collections = 0;
  lf::hid::CountTopLevelCollections(descriptor, &collections);
  for (int c = 0; c < collections && c < 4; ++c) {
    HidPreparsedData data;
    if (!lf::hid::ParseReportDescriptor(descriptor, c, &data).ok()) {
      continue;
    }
    for (ReportKind kind : {ReportKind::kInput, ReportKind::kOutput, ReportKind::kFeature}) {
      ExerciseUsages(data, kind, rest, restSize);
    }
    ExerciseItemTables(data, rest, restSize);
  }
  return 0;
}
