// The descriptor parser and everything built on its output: the first bytes are a report
// descriptor, the rest fill the report buffers that usage access and the item tables decode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/hid_record.h"
#include "platform/hid/descriptor_parser.h"
#include "platform/hid/usage_access.h"

namespace {

using lf::hid::HidPreparsedData;
using lf::hid::ReportKind;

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
  for (const auto& cap : data.Table(kind).valueCaps) {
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
  for (const auto& cap : data.Table(kind).buttonCaps) {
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

void ExerciseItemTables(const HidPreparsedData& data, const std::uint8_t* bytes, std::size_t size) {
  lf::HidDeviceRecord record;
  record.parserData = std::make_unique<HidPreparsedData>(data);
  lf::hid::GetCaps(data, &record.caps);
  if (!lf::LoadItemTables(&record)) {
    return;
  }
  for (ReportKind kind : {ReportKind::kInput, ReportKind::kFeature}) {
    lf::HidReportItems& items = record.Items(kind);
    for (const auto& cap : data.Table(kind).valueCaps) {
      std::vector<std::uint8_t> report =
          MakeReport(bytes, size, items.reportBuffer.size(), cap.reportId);
      lf::DecodeReport(items.items.data(), items.items.size(), data, report.data(),
                       static_cast<std::uint32_t>(report.size()), kind);
    }
  }
  for (lf::HidItem& item : record.feature.items) {
    lf::EncodeReport(&item, data, record.feature.reportBuffer.data(),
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
