/*
 * Answers caps queries and reads or writes button and value usages in report buffers, using the
 * parsed tables of one top-level collection. Each report function first checks the kind, and that
 * the buffer length equals that kind's reportByteLength. It then searches the kind's capabilities
 * by usage page, optional link collection and usage, taking report byte 0 as the report ID that
 * picks the capability. Field positions come from the capability, and the bits are moved with the
 * report_bits helpers. IncompatibleReportId is returned when the usage exists only in another
 * report.
 */
#include "platform/hid/usage_access.h"

#include <algorithm>
#include <vector>

#include "platform/hid/report_bits.h"

namespace lf::hid {
namespace {

bool ValidKind(ReportKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < kReportKindCount;
}

// Zero in page, link collection or usage acts as a wildcard for that criterion, so all zeros
// matches every capability.
bool Matches(const HidCapability& cap, std::uint16_t page, std::uint16_t linkCollection,
             std::uint16_t usage) {
  return (page == 0 || cap.usagePage == page) &&
         (linkCollection == 0 || cap.linkCollection == linkCollection) &&
         (usage == 0 || cap.HasUsage(usage));
}

HidStatus CopyMatching(const std::vector<HidCapability>& all, std::uint16_t page,
                       std::uint16_t linkCollection, std::uint16_t usage, HidCapability* caps,
                       std::uint16_t* length) {
  const std::uint16_t capacity = *length;
  std::uint16_t filled = 0;
  for (const HidCapability& cap : all) {
    // Matches past capacity are neither copied nor counted, so *length tells what was copied, not
    // how many exist. A capacity of 0 therefore gives UsageNotFound even when capabilities match.
    if (Matches(cap, page, linkCollection, usage) && filled < capacity) {
      caps[filled++] = cap;
    }
  }
  *length = filled;
  return filled == 0 ? kHidStatusUsageNotFound : kHidStatusSuccess;
}

// Checks the buffer against the kind and gives the report ID it carries.
HidStatus CheckReport(ReportKind kind, const HidPreparsedData& data, const std::uint8_t* report,
                      std::uint32_t reportLength) {
  if (!ValidKind(kind)) {
    return kHidStatusInvalidReportType;
  }
  const std::uint16_t expected = data.Table(kind).reportByteLength;
  // The length must match exactly. A kind absent from the descriptor has length 0 and rejects
  // every buffer.
  if (report == nullptr || expected == 0 || reportLength != expected) {
    return kHidStatusInvalidReportLength;
  }
  return kHidStatusSuccess;
}

struct ValueField {
  const HidValueCaps* cap = nullptr;
  std::uint32_t field = 0;  // which field of the capability holds the usage
};

// The value capability that carries the usage in this report. When the report ID byte is 0
// and allowChoose is set, the first capability in any report is taken.
HidStatus FindValue(ReportKind kind, std::uint16_t page, std::uint16_t linkCollection,
                    std::uint16_t usage, const HidPreparsedData& data, std::uint8_t reportId,
                    bool allowChoose, ValueField* found) {
  bool elsewhere = false;
  for (const HidValueCaps& cap : data.Table(kind).valueCaps) {
    if (cap.usagePage != page || !cap.HasUsage(usage) ||
        (linkCollection != 0 && cap.linkCollection != linkCollection)) {
      continue;
    }
    // For a range, the usage's offset picks its field: with usages 0x30..0x32 over reportCount 3,
    // 0x31 lies in field 1. A single usage always lies in field 0.
    const std::uint32_t field = cap.isRange ? static_cast<std::uint32_t>(usage - cap.usageMin) : 0;
    // A range wider than its fields leaves the upper usages with no field, so they are skipped.
    if (field >= cap.reportCount) {
      continue;
    }
    // The first capability in table order wins. allowChoose with ID byte 0 lets a set fill an
    // unnumbered buffer from whichever report carries the usage.
    if (cap.reportId == reportId || (allowChoose && reportId == 0)) {
      *found = {&cap, field};
      return kHidStatusSuccess;
    }
    elsewhere = true;
  }
  return elsewhere ? kHidStatusIncompatibleReportId : kHidStatusUsageNotFound;
}

HidStatus FindSingleValue(ReportKind kind, std::uint16_t page, std::uint16_t linkCollection,
                          std::uint16_t usage, const HidPreparsedData& data,
                          const std::uint8_t* report, std::uint32_t reportLength, bool allowChoose,
                          ValueField* found) {
  HidStatus status = CheckReport(kind, data, report, reportLength);
  if (status != kHidStatusSuccess) {
    return status;
  }
  status = FindValue(kind, page, linkCollection, usage, data, report[0], allowChoose, found);
  // A single usage spread over several fields is refused here as a value array; GetUsageValueArray
  // reads it.
  if (status == kHidStatusSuccess && !found->cap->isRange && found->cap->reportCount > 1) {
    return kHidStatusIsValueArray;
  }
  return status;
}

std::uint32_t FieldBit(const HidCapability& cap, std::uint32_t field) {
  // Fields sit back to back: with bitPosition 16 and bitSize 8, field 2 starts at bit 32.
  return cap.bitPosition + field * cap.bitSize;
}

std::int64_t SignExtend(std::uint32_t raw, std::uint16_t bits) {
  // Widths of 0, or of 32 and above, are taken as a full 32-bit signed value.
  if (bits == 0 || bits >= 32) {
    return static_cast<std::int32_t>(raw);
  }
  const std::uint32_t sign = 1u << (bits - 1);
  // Flipping the sign bit and subtracting it sign-extends the value. For 4 bits, raw 0xF gives 0x7
  // - 8 = -1, and raw 0x3 gives 0xB - 8 = 3.
  return static_cast<std::int64_t>(raw ^ sign) - static_cast<std::int64_t>(sign);
}

// Adds the usages that are on in one button capability; false when the list is full.
void CollectUsages(const HidButtonCaps& cap, const std::uint8_t* report, std::uint16_t* list,
                   std::uint32_t capacity, std::uint32_t* count) {
  auto add = [&](std::uint32_t usage) {
    if (usage != 0 && usage <= 0xFFFF) {
      // Usages beyond capacity are still counted, so *count tells the caller how large a list it
      // needs.
      if (*count < capacity) {
        list[*count] = static_cast<std::uint16_t>(usage);
      }
      ++*count;
    }
  };
  // The number of usages the capability covers. For an array item, the value minus LogicalMin
  // minus arrayIndex must fall in 0..span-1.
  const std::uint32_t span = static_cast<std::uint32_t>(cap.usageMax - cap.usageMin) + 1u;
  for (std::uint32_t i = 0; i < cap.reportCount; ++i) {
    const std::uint32_t raw = ReadBits(report, FieldBit(cap, i), cap.bitSize);
    if (!cap.isArray) {
      if (raw != 0) {
        // For a variable item, field i maps to usageMin+i, and fields past the usage range repeat
        // the last usage.
        add(cap.usageMin + std::min(i, span - 1));
      }
      continue;
    }
    // Array fields are sign-extended only when LogicalMin is negative, and values outside the
    // logical range add no usage. With LogicalMin 1, arrayIndex 0 and usageMin 0x04, field value 3
    // gives index 2 and usage 0x06.
    const std::int64_t v = cap.logicalMin < 0 ? SignExtend(raw, cap.bitSize) : raw;
    if (v < cap.logicalMin || v > cap.logicalMax) {
      continue;
    }
    const std::int64_t index = v - cap.logicalMin - cap.arrayIndex;
    if (index >= 0 && index < span) {
      add(cap.usageMin + static_cast<std::uint32_t>(index));
    }
  }
}

HidStatus SetOneUsage(ReportKind kind, std::uint16_t page, std::uint16_t linkCollection,
                      std::uint16_t usage, const HidPreparsedData& data, std::uint8_t* report) {
  bool elsewhere = false;
  for (const HidButtonCaps& cap : data.Table(kind).buttonCaps) {
    if (cap.usagePage != page || !cap.HasUsage(usage) ||
        (linkCollection != 0 && cap.linkCollection != linkCollection)) {
      continue;
    }
    // ID byte 0 is accepted as unset. The first matching capability then writes its own report ID
    // into byte 0, which binds later usages in the same buffer to that report.
    if (report[0] != cap.reportId && report[0] != 0) {
      elsewhere = true;
      continue;
    }
    const std::uint32_t index = static_cast<std::uint32_t>(usage - cap.usageMin);
    if (!cap.isArray) {
      if (index >= cap.reportCount) {
        continue;
      }
      report[0] = cap.reportId;
      WriteBits(report, FieldBit(cap, index), cap.bitSize, 1);
      return kHidStatusSuccess;
    }
    // An array places the usage in the first field that reads 0, writing LogicalMin plus
    // arrayIndex plus the offset, the inverse of CollectUsages. When every field is taken, the
    // search stops at BufferTooSmall without trying later capabilities.
    for (std::uint32_t i = 0; i < cap.reportCount; ++i) {
      if (ReadBits(report, FieldBit(cap, i), cap.bitSize) == 0) {
        report[0] = cap.reportId;
        const std::int64_t v = static_cast<std::int64_t>(cap.logicalMin) + cap.arrayIndex + index;
        WriteBits(report, FieldBit(cap, i), cap.bitSize, static_cast<std::uint32_t>(v));
        return kHidStatusSuccess;
      }
    }
    return kHidStatusBufferTooSmall;
  }
  return elsewhere ? kHidStatusIncompatibleReportId : kHidStatusUsageNotFound;
}

std::uint16_t DataIndexCount(const HidReportTable& table) {
  std::uint32_t count = 0;
  // Each capability adds its data-index span; the sum is capped at 0xFFFF to fit the 16-bit caps
  // field.
  for (const auto* list : {&table.buttonCaps, &table.valueCaps}) {
    for (const HidCapability& cap : *list) {
      count += static_cast<std::uint32_t>(cap.dataIndexMax - cap.dataIndexMin) + 1u;
    }
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
}

}  // namespace

HidStatus GetCaps(const HidPreparsedData& data, HidCaps* caps) {
  if (caps == nullptr) {
    return kHidStatusInvalidPreparsedData;
  }
  const HidReportTable& in = data.Table(ReportKind::kInput);
  const HidReportTable& out = data.Table(ReportKind::kOutput);
  const HidReportTable& feature = data.Table(ReportKind::kFeature);
  auto count = [](std::size_t n) { return static_cast<std::uint16_t>(n); };
  *caps = HidCaps{};
  caps->usage = data.usage;
  caps->usagePage = data.usagePage;
  caps->inputReportByteLength = in.reportByteLength;
  caps->outputReportByteLength = out.reportByteLength;
  caps->featureReportByteLength = feature.reportByteLength;
  caps->numberLinkCollectionNodes = count(data.linkCollections.size());
  caps->numberInputButtonCaps = count(in.buttonCaps.size());
  caps->numberInputValueCaps = count(in.valueCaps.size());
  caps->numberInputDataIndices = DataIndexCount(in);
  caps->numberOutputButtonCaps = count(out.buttonCaps.size());
  caps->numberOutputValueCaps = count(out.valueCaps.size());
  caps->numberOutputDataIndices = DataIndexCount(out);
  caps->numberFeatureButtonCaps = count(feature.buttonCaps.size());
  caps->numberFeatureValueCaps = count(feature.valueCaps.size());
  caps->numberFeatureDataIndices = DataIndexCount(feature);
  return kHidStatusSuccess;
}

HidStatus GetSpecificButtonCaps(ReportKind kind, std::uint16_t usagePage,
                                std::uint16_t linkCollection, std::uint16_t usage,
                                HidButtonCaps* caps, std::uint16_t* length,
                                const HidPreparsedData& data) {
  if (!ValidKind(kind)) {
    return kHidStatusInvalidReportType;
  }
  return CopyMatching(data.Table(kind).buttonCaps, usagePage, linkCollection, usage, caps, length);
}

HidStatus GetSpecificValueCaps(ReportKind kind, std::uint16_t usagePage,
                               std::uint16_t linkCollection, std::uint16_t usage,
                               HidValueCaps* caps, std::uint16_t* length,
                               const HidPreparsedData& data) {
  if (!ValidKind(kind)) {
    return kHidStatusInvalidReportType;
  }
  return CopyMatching(data.Table(kind).valueCaps, usagePage, linkCollection, usage, caps, length);
}

std::uint16_t ReportLength(ReportKind kind, std::uint8_t reportId, const HidPreparsedData& data) {
  if (!ValidKind(kind)) {
    return 0;
  }
  const auto& lengths = data.Table(kind).reportLengths;
  const auto found = lengths.find(reportId);
  return found == lengths.end() ? 0 : found->second;
}

std::uint32_t MaxUsageListLength(ReportKind kind, std::uint16_t usagePage,
                                 const HidPreparsedData& data) {
  if (!ValidKind(kind)) {
    return 0;
  }
  std::uint32_t total = 0;
  for (const HidButtonCaps& cap : data.Table(kind).buttonCaps) {
    // usagePage 0 counts every page. The total gives one slot per field, which bounds how many
    // usages GetUsages can return for this kind and page.
    if (usagePage == 0 || cap.usagePage == usagePage) {
      total += cap.reportCount;
    }
  }
  return total;
}

HidStatus GetUsages(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                    std::uint16_t* usageList, std::uint32_t* length, const HidPreparsedData& data,
                    const std::uint8_t* report, std::uint32_t reportLength) {
  const HidStatus status = CheckReport(kind, data, report, reportLength);
  if (status != kHidStatusSuccess) {
    return status;
  }
  // A null list gives capacity 0, so the call only counts. *length then returns the number of
  // usages that are on, with BufferTooSmall whenever any are on.
  const std::uint32_t capacity = usageList == nullptr ? 0 : *length;
  std::uint32_t count = 0;
  bool found = false;
  bool elsewhere = false;
  for (const HidButtonCaps& cap : data.Table(kind).buttonCaps) {
    if (cap.usagePage != usagePage ||
        (linkCollection != 0 && cap.linkCollection != linkCollection)) {
      continue;
    }
    // Only capabilities of the report whose ID is in byte 0 are read.
    if (cap.reportId != report[0]) {
      elsewhere = true;
      continue;
    }
    found = true;
    CollectUsages(cap, report, usageList, capacity, &count);
  }
  *length = count;
  // found means at least one capability of this page and report was examined. A report with
  // nothing on therefore still succeeds, with *length 0.
  if (!found) {
    return elsewhere ? kHidStatusIncompatibleReportId : kHidStatusUsageNotFound;
  }
  return count > capacity ? kHidStatusBufferTooSmall : kHidStatusSuccess;
}

HidStatus SetUsages(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                    const std::uint16_t* usageList, std::uint32_t* length,
                    const HidPreparsedData& data, std::uint8_t* report,
                    std::uint32_t reportLength) {
  const HidStatus status = CheckReport(kind, data, report, reportLength);
  if (status != kHidStatusSuccess) {
    return status;
  }
  const std::uint32_t count = usageList == nullptr ? 0 : *length;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (usageList[i] == 0) {
      continue;
    }
    const HidStatus one = SetOneUsage(kind, usagePage, linkCollection, usageList[i], data, report);
    // Usage 0 entries are skipped. On the first failure, *length becomes the index of the failing
    // entry, and the usages set before it stay written in the report.
    if (one != kHidStatusSuccess) {
      *length = i;
      return one;
    }
  }
  return kHidStatusSuccess;
}

HidStatus GetUsageValue(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                        std::uint16_t usage, std::uint32_t* value, const HidPreparsedData& data,
                        const std::uint8_t* report, std::uint32_t reportLength) {
  ValueField found;
  const HidStatus status = FindSingleValue(kind, usagePage, linkCollection, usage, data, report,
                                           reportLength, false, &found);
  // The raw field is returned without sign extension or scaling; GetScaledUsageValue does both.
  if (status == kHidStatusSuccess && value != nullptr) {
    *value = ReadBits(report, FieldBit(*found.cap, found.field), found.cap->bitSize);
  }
  return status;
}

HidStatus SetUsageValue(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                        std::uint16_t usage, std::uint32_t value, const HidPreparsedData& data,
                        std::uint8_t* report, std::uint32_t reportLength) {
  ValueField found;
  const HidStatus status = FindSingleValue(kind, usagePage, linkCollection, usage, data, report,
                                           reportLength, true, &found);
  if (status == kHidStatusSuccess) {
    // Byte 0 takes the chosen capability's report ID, so a buffer started with ID 0 becomes a
    // report of that ID.
    report[0] = found.cap->reportId;
    WriteBits(report, FieldBit(*found.cap, found.field), found.cap->bitSize, value);
  }
  return status;
}

HidStatus GetUsageValueArray(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                             std::uint16_t usage, std::uint8_t* buffer, std::uint32_t bufferLength,
                             const HidPreparsedData& data, const std::uint8_t* report,
                             std::uint32_t reportLength) {
  HidStatus status = CheckReport(kind, data, report, reportLength);
  if (status != kHidStatusSuccess) {
    return status;
  }
  ValueField found;
  status = FindValue(kind, usagePage, linkCollection, usage, data, report[0], false, &found);
  if (status != kHidStatusSuccess) {
    return status;
  }
  const HidValueCaps& cap = *found.cap;
  // Only a single usage with several fields counts as an array; ranges and one-field values are
  // refused.
  if (cap.isRange || cap.reportCount < 2) {
    return kHidStatusNotValueArray;
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(cap.bitSize) * cap.reportCount;
  // The buffer must hold bitSize*reportCount bits in whole bytes. Three fields of 12 bits need 36
  // bits, so 4 bytes fail and 5 pass.
  if (buffer == nullptr || static_cast<std::uint64_t>(bufferLength) * 8 < bits) {
    return kHidStatusBufferTooSmall;
  }
  CopyBitsOut(report, cap.bitPosition, bits, buffer);
  return kHidStatusSuccess;
}

HidStatus GetScaledUsageValue(ReportKind kind, std::uint16_t usagePage,
                              std::uint16_t linkCollection, std::uint16_t usage,
                              std::int32_t* value, const HidPreparsedData& data,
                              const std::uint8_t* report, std::uint32_t reportLength) {
  // The output is zeroed first, so every failure leaves 0.
  if (value != nullptr) {
    *value = 0;
  }
  ValueField found;
  const HidStatus status = FindSingleValue(kind, usagePage, linkCollection, usage, data, report,
                                           reportLength, false, &found);
  if (status != kHidStatusSuccess) {
    return status;
  }
  const HidValueCaps& cap = *found.cap;
  std::int64_t logMin = cap.logicalMin;
  std::int64_t logMax = cap.logicalMax;
  std::int64_t phyMin = cap.physicalMin;
  std::int64_t phyMax = cap.physicalMax;
  // Physical 0..0 falls back to the logical range, so the logical value comes back unchanged.
  if (phyMin == 0 && phyMax == 0) {
    phyMin = logMin;
    phyMax = logMax;
  }
  if (logMin >= logMax || phyMin > phyMax) {
    return kHidStatusBadLogPhyValues;
  }
  const std::uint32_t raw = ReadBits(report, FieldBit(cap, found.field), cap.bitSize);
  const std::int64_t v = logMin < 0 ? SignExtend(raw, cap.bitSize) : raw;
  if (v < logMin || v > logMax) {
    return cap.hasNull ? kHidStatusNull : kHidStatusValueOutOfRange;
  }
  // A linear map in 64-bit with truncating division. Logical 0..255 onto physical 0..1000 turns
  // 128 into 128*1000/255 = 501.
  const std::int64_t scaled = phyMin + (v - logMin) * (phyMax - phyMin) / (logMax - logMin);
  if (value != nullptr) {
    *value = static_cast<std::int32_t>(scaled);
  }
  return kHidStatusSuccess;
}

}  // namespace lf::hid
