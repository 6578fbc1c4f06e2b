/*
 * Builds the per-kind item tables of an opened HID record and decodes and encodes reports through
 * them. OpenHidRecord opens the transport, fetches the parser description, attributes and caps,
 * then fills the input, output and feature tables in that order; any failure empties the record
 * again. Each table holds one item per button capability, followed by one value item per usage
 * that a value capability covers. DecodeReport works on a copy of the incoming report, reads each
 * page's button list once into a cache that all items of that page share, and decodes only the
 * items whose report ID matches the report's first byte. EncodeReport zeroes a buffer and writes a
 * single item into it as a feature report.
 */
#include "device/hid_record.h"

#include <algorithm>
#include <map>

#include "platform/hid/hid_bus.h"
#include "platform/hid/hid_transfer.h"
#include "platform/hid/usage_access.h"

namespace lf {
namespace {

using hid::ReportKind;

// The order in which LoadItemTables loads the tables; the usage-entry total runs across all three,
// so the bound applies to the whole record, not to each kind.
constexpr ReportKind kKinds[] = {ReportKind::kInput, ReportKind::kOutput, ReportKind::kFeature};

// The final return 0 covers a value outside the enumerators, which gives that kind an empty report
// buffer.
std::uint16_t ReportLengthOf(const hid::HidCaps& caps, ReportKind kind) {
  switch (kind) {
    case ReportKind::kInput:
      return caps.inputReportByteLength;
    case ReportKind::kOutput:
      return caps.outputReportByteLength;
    case ReportKind::kFeature:
      return caps.featureReportByteLength;
  }
  return 0;
}

// A non-range capability gives usageMin == usageMax == its single usage; the usage list starts
// zeroed and sized to the most usages the page can report at once.
HidItem MakeButtonItem(const hid::HidButtonCaps& cap, std::uint32_t maxUsageCount) {
  HidItem item;
  item.isButton = true;
  item.status = hid::kHidStatusSuccess;
  item.usagePage = cap.usagePage;
  item.reportId = cap.reportId;
  item.usageMin = cap.isRange ? cap.usageMin : cap.Usage();
  item.usageMax = cap.isRange ? cap.usageMax : cap.Usage();
  item.maxUsageCount = maxUsageCount;
  item.usages.assign(maxUsageCount, 0);
  return item;
}

// value and scaledValue stay 0 until DecodeValue reads them.
HidItem MakeValueItem(const hid::HidValueCaps& cap, std::uint16_t usage) {
  HidItem item;
  item.status = hid::kHidStatusSuccess;
  item.usagePage = cap.usagePage;
  item.reportId = cap.reportId;
  item.usage = usage;
  return item;
}

// Button items come first and value items after, so item order follows capability order. On a
// false return this kind's table is left partly filled, and LoadItemTables stops without loading
// the remaining kinds.
bool LoadKind(HidDeviceRecord* record, ReportKind kind, std::size_t* usageEntries) {
  const hid::HidPreparsedData& data = *record->parserData;
  HidReportItems& tables = record->Items(kind);
  tables.reportBuffer.assign(ReportLengthOf(record->caps, kind), 0);
  tables.buttonCaps = data.Table(kind).buttonCaps;
  tables.valueCaps = data.Table(kind).valueCaps;
  // The count is kept in full width: a 16-bit sum would wrap on wide usage ranges and
  // leave the table shorter than the items filled into it.
  std::size_t count = tables.buttonCaps.size();
  for (const hid::HidValueCaps& cap : tables.valueCaps) {
    // Worked example: a range capability with usageMin 0x10 and usageMax 0x13 adds 4 items, and a
    // single-usage capability adds 1.
    count += cap.isRange ? static_cast<std::size_t>(cap.usageMax - cap.usageMin) + 1 : 1;
  }
  tables.items.clear();
  tables.items.reserve(count);
  for (const hid::HidButtonCaps& cap : tables.buttonCaps) {
    // The total is raised before the check, so the item whose list would cross the bound is never
    // built.
    const std::uint32_t max = hid::MaxUsageListLength(kind, cap.usagePage, data);
    *usageEntries += max;
    if (*usageEntries > kMaxUsageListEntries) {
      return false;
    }
    tables.items.push_back(MakeButtonItem(cap, max));
  }
  for (const hid::HidValueCaps& cap : tables.valueCaps) {
    const std::uint32_t last = cap.isRange ? cap.usageMax : cap.Usage();
    // u is 32-bit, so a range ending at 0xFFFF still ends the loop; each usage is narrowed back to
    // 16 bits for its item.
    for (std::uint32_t u = cap.Usage(); u <= last; ++u) {
      tables.items.push_back(MakeValueItem(cap, static_cast<std::uint16_t>(u)));
    }
  }
  return true;
}

// The buttons that are on in one report, on one usage page, in the order of their
// capabilities: read once per page and shared by every item of that page, so that decoding
// a report costs its fields once and not once per item.
struct PageUsages {
  hid::HidStatus status = hid::kHidStatusSuccess;
  std::vector<std::uint16_t> usages;
};

// This is a two-call pattern. The first call passes a null list of length zero and learns the
// count through the buffer-too-small status; the second call fills a list of that size. Any final
// status other than success empties the list, but the status is kept so that every button item of
// the page reports it.
PageUsages ReadPageUsages(std::uint16_t usagePage, const hid::HidPreparsedData& data,
                          const std::uint8_t* report, std::uint32_t reportLength, ReportKind kind) {
  PageUsages page;
  std::uint32_t count = 0;
  page.status = hid::GetUsages(kind, usagePage, 0, nullptr, &count, data, report, reportLength);
  if (page.status == hid::kHidStatusBufferTooSmall) {
    page.usages.resize(count);
    page.status =
        hid::GetUsages(kind, usagePage, 0, page.usages.data(), &count, data, report, reportLength);
  }
  page.usages.resize(page.status == hid::kHidStatusSuccess ? count : 0);
  return page;
}

// Example: the page list is {3,5,9}, maxUsageCount is 2 and the range is 4..9. fits is false, so
// the status becomes buffer-too-small; length is 2, only 5 is kept, and usages[1] is set to 0.
// Because it always returns true, a page error shows only in item->status.
bool DecodeButton(HidItem* item, const PageUsages& page) {
  // As if the item had asked for its own maxUsageCount usages: the first ones, and a list
  // too small when there are more.
  const bool fits = page.usages.size() <= item->maxUsageCount;
  item->status =
      page.status == hid::kHidStatusSuccess && !fits ? hid::kHidStatusBufferTooSmall : page.status;
  const std::uint32_t length =
      std::min(static_cast<std::uint32_t>(page.usages.size()), item->maxUsageCount);
  const std::vector<std::uint16_t>& found = page.usages;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (found[i] >= item->usageMin && found[i] <= item->usageMax) {
      item->usages[kept++] = found[i];
    }
  }
  // A list that is exactly full gets no terminator, so readers must also stop at maxUsageCount.
  if (kept < item->maxUsageCount) {
    item->usages[kept] = 0;
  }
  item->filled = true;
  return true;
}

// Reads only from received, the report as it arrived; report is where the decoded value is
// written back.
bool DecodeValue(HidItem* item, const hid::HidPreparsedData& data, const std::uint8_t* received,
                 std::uint8_t* report, std::uint32_t reportLength, ReportKind kind) {
  // capCount 1 accepts at most one capability. A failed lookup returns false, and DecodeReport
  // then stops at this item.
  hid::HidValueCaps cap;
  std::uint16_t capCount = 1;
  item->status =
      hid::GetSpecificValueCaps(kind, item->usagePage, 0, item->usage, &cap, &capCount, data);
  if (item->status != hid::kHidStatusSuccess) {
    return false;
  }
  if (cap.reportCount == 1) {
    item->status = hid::GetUsageValue(kind, item->usagePage, 0, item->usage, &item->value, data,
                                      received, reportLength);
    // The value's bytes, low first, over the start of the report; a report shorter than
    // four bytes takes only what fits.
    for (std::uint32_t i = 0; i < 4 && i < reportLength; ++i) {
      report[i] = static_cast<std::uint8_t>(item->value >> (8 * i));
    }
  } else {
    // The byte size is rounded up from the bits, plus one spare byte. Example: bitSize 8 and
    // reportCount 3 give (24+7)/8+1 = 4 bytes.
    const std::uint32_t n = (static_cast<std::uint32_t>(cap.bitSize) * cap.reportCount + 7) / 8 + 1;
    std::vector<std::uint8_t> scratch(n, 0);
    item->status = hid::GetUsageValueArray(kind, item->usagePage, 0, item->usage, scratch.data(), n,
                                           data, received, reportLength);
    if (item->status == hid::kHidStatusSuccess) {
      // The copy is clipped to reportLength, so a long array never runs past the caller's report.
      std::copy_n(scratch.begin(), std::min(n, reportLength), report);
    }
  }
  if (item->status != hid::kHidStatusSuccess) {
    return false;
  }
  // The scaled read's status replaces item->status but does not change the result: the item counts
  // as filled once its raw value was read.
  item->status = hid::GetScaledUsageValue(kind, item->usagePage, 0, item->usage, &item->scaledValue,
                                          data, received, reportLength);
  item->filled = true;
  return true;
}

}  // namespace

// Any value other than input or output yields the feature tables.
HidReportItems& HidDeviceRecord::Items(hid::ReportKind kind) {
  switch (kind) {
    case ReportKind::kInput:
      return input;
    case ReportKind::kOutput:
      return output;
    case ReportKind::kFeature:
      break;
  }
  return feature;
}

bool OpenHidRecord(HidDeviceRecord* record, const std::string& path, bool readAccess,
                   bool overlapped) {
  // Starting from an empty record means a reopen keeps nothing from the earlier device.
  CloseHidRecord(record);
  record->devicePath = path;
  record->handle = hid::GetHidBus().Open(path);
  if (record->handle == nullptr) {
    CloseHidRecord(record);
    return false;
  }
  record->openedForRead = readAccess;
  record->openedOverlapped = overlapped;
  // The description is fetched into a local and moved into the record only once it is valid, so a
  // failed fetch never leaves partial parser data behind.
  auto data = std::make_unique<hid::HidPreparsedData>();
  if (!hid::GetPreparsedData(*record->handle, data.get()).ok()) {
    CloseHidRecord(record);
    return false;
  }
  record->parserData = std::move(data);
  // Caps must be read before LoadItemTables, because the report buffers are sized from them.
  if (hid::GetAttributes(*record->handle, &record->attributes) != hid::TransferResult::kOk ||
      hid::GetCaps(*record->parserData, &record->caps) != hid::kHidStatusSuccess ||
      !LoadItemTables(record)) {
    CloseHidRecord(record);
    return false;
  }
  return true;
}

bool LoadItemTables(HidDeviceRecord* record) {
  // Tables cannot be built without the parser description, since LoadKind dereferences it.
  if (record == nullptr || record->parserData == nullptr) {
    return false;
  }
  std::size_t usageEntries = 0;
  for (ReportKind kind : kKinds) {
    if (!LoadKind(record, kind, &usageEntries)) {
      return false;
    }
  }
  return true;
}

// Assigning a fresh record destroys the transport and parser data through their unique_ptrs and
// clears all three tables.
void CloseHidRecord(HidDeviceRecord* record) {
  if (record != nullptr) {
    *record = HidDeviceRecord{};
  }
}

// reset destroys the record together with everything it owns; a null pointer-to-pointer is
// ignored.
void ReleaseHidRecord(std::unique_ptr<HidDeviceRecord>* record) {
  if (record != nullptr) {
    record->reset();
  }
}

bool DecodeReport(HidItem* items, std::size_t count, const hid::HidPreparsedData& parserData,
                  std::uint8_t* report, std::uint32_t reportLength, hid::ReportKind kind) {
  // An empty item list succeeds before any pointer is checked.
  if (count == 0) {
    return true;
  }
  if (items == nullptr || report == nullptr || reportLength == 0) {
    return false;
  }
  // Every item is decoded from the report as received; the write-back of one item would
  // otherwise overwrite the report ID and the fields the next item reads.
  const std::vector<std::uint8_t> received(report, report + reportLength);
  // Items whose report ID differs from this byte are skipped, and their filled flag is left as it
  // was.
  const std::uint8_t reportId = received[0];
  std::map<std::uint16_t, PageUsages> pages;
  // References into a std::map stay valid across later emplaces, so each reference returned here
  // stays good while DecodeButton uses it.
  auto pageOf = [&](std::uint16_t usagePage) -> const PageUsages& {
    auto it = pages.find(usagePage);
    if (it == pages.end()) {
      it = pages
               .emplace(usagePage,
                        ReadPageUsages(usagePage, parserData, received.data(), reportLength, kind))
               .first;
    }
    return it->second;
  };
  for (std::size_t i = 0; i < count; ++i) {
    HidItem& item = items[i];
    if (item.reportId != reportId) {
      continue;
    }
    const bool ok =
        item.isButton ? DecodeButton(&item, pageOf(item.usagePage))
                      : DecodeValue(&item, parserData, received.data(), report, reportLength, kind);
    // The first failing value item ends the loop, so items after it stay undecoded for this
    // report.
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool EncodeReport(HidItem* item, const hid::HidPreparsedData& parserData, std::uint8_t* report,
                  std::uint32_t reportLength) {
  if (item == nullptr || report == nullptr) {
    return false;
  }
  std::fill_n(report, reportLength, std::uint8_t{0});
  // The item's own report, so that a usage declared in several reports lands in this one.
  if (reportLength > 0) {
    // A zero-length report gets no ID byte, and the setter then sees only zeros.
    report[0] = static_cast<std::uint8_t>(item->reportId);
  }
  if (item->isButton) {
    // The whole usage list is offered; a zero in it ends the list early for the parser.
    std::uint32_t length = item->maxUsageCount;
    item->status = hid::SetUsages(ReportKind::kFeature, item->usagePage, 0, item->usages.data(),
                                  &length, parserData, report, reportLength);
  } else {
    item->status = hid::SetUsageValue(ReportKind::kFeature, item->usagePage, 0, item->usage,
                                      item->value, parserData, report, reportLength);
  }
  if (item->status != hid::kHidStatusSuccess) {
    return false;
  }
  item->filled = true;
  return true;
}

}  // namespace lf
