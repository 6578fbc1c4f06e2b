/*
 * Implements CHidWin's feature-report access on top of a HidDeviceRecord. The constructor builds
 * three (page, usage) indexes from the record's feature capabilities and items, and every getter
 * and setter finds its control through them. Each transfer builds a buffer with the report ID in
 * byte 0 and sends or fetches it through the record's transport. Value reads decode through
 * DecodeReport, while the Raw32 pair skips the parser and treats bytes 1 to 4 as a little-endian
 * word. Close stops the reader thread if it is running, clears the indexes and empties the record;
 * after that, lookups find nothing.
 */
#include "device/hid_win.h"

#include <algorithm>
#include <tuple>

#include "platform/hid/hid_transfer.h"
#include "platform/hid/usage_access.h"

namespace lf {
namespace {

// Feature items grouped by (page, first usage, report ID), each group in array order.
using ItemGroups =
    std::map<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>, std::vector<HidItem*>>;

// The grouped pointers point into items, so they stay valid only while that vector is not resized
// or cleared.
ItemGroups GroupItems(std::vector<HidItem>& items) {
  ItemGroups groups;
  for (HidItem& item : items) {
    groups[{item.usagePage, item.FirstUsage(), item.reportId}].push_back(&item);
  }
  return groups;
}

}  // namespace

// A null record is replaced by an empty one, so every member can dereference record_. Its tables
// are empty, so the indexes start empty too.
CHidWin::CHidWin(std::unique_ptr<HidDeviceRecord> record) : record_(std::move(record)) {
  if (record_ == nullptr) {
    record_ = std::make_unique<HidDeviceRecord>();
  }
  BuildIndexes();
}

CHidWin::~CHidWin() {
  // Stops the reader only if its thread is still joinable.
  if (readerThread_.joinable()) {
    StopInputReader();
  }
}

// Value capabilities are indexed before button capabilities, each in capability order. Because a
// multimap keeps equal keys in insertion order and Lookup takes the first, a value capability's
// items win over button items for the same usage. Each value capability is indexed only under
// cap.Usage(). Button items are grouped by usageMin, so within a range usually only the first
// usage finds its item, while every usage of the range indexes the button capability.
void CHidWin::BuildIndexes() {
  const ItemGroups groups = GroupItems(record_->feature.items);
  auto addItems = [&](std::uint16_t page, std::uint16_t usage, std::uint32_t reportId) {
    const auto found = groups.find({page, usage, reportId});
    if (found == groups.end()) {
      return;
    }
    for (HidItem* item : found->second) {
      featureItemIndex_[page].emplace(usage, item);
    }
  };
  for (hid::HidValueCaps& cap : record_->feature.valueCaps) {
    featureValueCapIndex_[cap.usagePage].emplace(cap.Usage(), &cap);
    addItems(cap.usagePage, cap.Usage(), cap.reportId);
  }
  for (hid::HidButtonCaps& cap : record_->feature.buttonCaps) {
    if (cap.linkCollection != 0) {
      // A button inside a link collection is also indexed under the collection's page and usage,
      // so a lookup by the collection finds this capability.
      featureButtonCapIndex_[cap.linkUsagePage].emplace(cap.linkUsage, &cap);
    }
    const std::uint32_t last = cap.isRange ? cap.usageMax : cap.Usage();
    for (std::uint32_t u = cap.Usage(); u <= last; ++u) {
      const auto usage = static_cast<std::uint16_t>(u);
      featureButtonCapIndex_[cap.usagePage].emplace(usage, &cap);
      addItems(cap.usagePage, usage, cap.reportId);
    }
  }
}

// The first entry indexed under (page, usage). A missing page is not added to the index,
// so a failed lookup never makes the page look declared.
template <typename T>
T* CHidWin::Lookup(const UsageIndex<T>& index, std::uint16_t page, std::uint16_t usage) {
  const auto pageEntry = index.find(page);
  if (pageEntry == index.end()) {
    return nullptr;
  }
  const auto usageEntry = pageEntry->second.find(usage);
  return usageEntry == pageEntry->second.end() ? nullptr : usageEntry->second;
}

bool CHidWin::HasFeaturePage(std::uint16_t page) {
  // The value-capability index is not consulted, so a page counts as declared only through an item
  // or a button capability.
  return featureItemIndex_.contains(page) || featureButtonCapIndex_.contains(page);
}

// Returns true when the usage is found in the item index or the button-capability index; the
// value-capability index plays no part.
bool CHidWin::HasFeatureUsage(std::uint16_t page, std::uint16_t usage) {
  if (!HasFeaturePage(page)) {
    return false;
  }
  const auto items = featureItemIndex_.find(page);
  const auto buttons = featureButtonCapIndex_.find(page);
  return (items != featureItemIndex_.end() && items->second.contains(usage)) ||
         (buttons != featureButtonCapIndex_.end() && buttons->second.contains(usage));
}

// notFound is set to true first, so any failure leaves it true. The value capability is tried
// before the button capability. byteLength truncates, for example 3 fields of 12 bits give 36/8 =
// 4. A button control reports its report ID and zeros for every size and limit.
ResultCode CHidWin::GetFeatureItem(std::uint16_t page, std::uint16_t usage, std::uint8_t* reportId,
                                   std::int32_t* logicalMax, std::int32_t* logicalMin,
                                   bool* notFound, std::int32_t* byteLength, std::uint16_t* bitSize,
                                   std::uint16_t* reportCount) {
  auto set = [](auto* out, auto value) {
    if (out != nullptr) {
      *out = value;
    }
  };
  set(notFound, true);
  if (!HasFeatureUsage(page, usage)) {
    return kErrNotFound;
  }
  if (const hid::HidValueCaps* cap = Lookup(featureValueCapIndex_, page, usage)) {
    set(notFound, false);
    set(reportId, cap->reportId);
    set(logicalMax, cap->logicalMax);
    set(logicalMin, cap->logicalMin);
    set(byteLength, static_cast<std::int32_t>(cap->reportCount * cap->bitSize / 8));
    set(bitSize, cap->bitSize);
    set(reportCount, cap->reportCount);
    return kResultOk;
  }
  if (const hid::HidButtonCaps* cap = Lookup(featureButtonCapIndex_, page, usage)) {
    set(notFound, false);
    set(reportId, cap->reportId);
    set(logicalMax, std::int32_t{0});
    set(logicalMin, std::int32_t{0});
    set(byteLength, std::int32_t{0});
    set(bitSize, std::uint16_t{0});
    set(reportCount, std::uint16_t{0});
    return kResultOk;
  }
  return kErrNotFound;
}

ResultCode CHidWin::GetFeatureItemDetails(std::uint16_t page, std::uint16_t usage,
                                          std::uint8_t* reportId, std::int32_t* logicalMax,
                                          std::int32_t* logicalMin, bool* notFound,
                                          std::int32_t* byteLength, std::uint16_t* bitSize,
                                          std::uint16_t* reportCount) {
  return GetFeatureItem(page, usage, reportId, logicalMax, logicalMin, notFound, byteLength,
                        bitSize, reportCount);
}

ResultCode CHidWin::GetFeatureItemInfo(std::uint16_t page, std::uint16_t usage,
                                       std::uint8_t* reportId, std::int32_t* logicalMax,
                                       std::int32_t* logicalMin, bool* notFound,
                                       std::int32_t* byteLength) {
  // Passes null for bitSize and reportCount, so those outputs are not written.
  return GetFeatureItem(page, usage, reportId, logicalMax, logicalMin, notFound, byteLength,
                        nullptr, nullptr);
}

std::uint16_t CHidWin::FeatureLength() const {
  return record_->caps.featureReportByteLength;
}

// A device answers a request for more than its report with the report alone: the answer must
// hold what was asked for, or the whole report when that is shorter.
std::uint32_t CHidWin::RequiredBytes(std::uint32_t reportId, std::uint32_t transferLength) const {
  const std::uint16_t declared =
      record_->parserData == nullptr
          ? 0
          : hid::ReportLength(hid::ReportKind::kFeature, static_cast<std::uint8_t>(reportId),
                              *record_->parserData);
  // Example: a declared length of 9 with transferLength 17 requires 9 bytes. A declared length of
  // 0 (no parser data or unknown ID) requires the full transfer.
  return declared == 0 ? transferLength : std::min<std::uint32_t>(transferLength, declared);
}

// Requests the item's report (transferLength bytes of it) and decodes the item from it.
ResultCode CHidWin::ReadFeatureReport(HidItem* item, std::uint32_t transferLength,
                                      std::vector<std::uint8_t>* report) {
  // filled is cleared first, so any failure leaves the item marked undecoded.
  item->filled = false;
  report->assign(FeatureLength(), 0);
  if (report->empty() || record_->handle == nullptr) {
    return kErrFailed;
  }
  (*report)[0] = static_cast<std::uint8_t>(item->reportId);
  if (hid::GetFeature(*record_->handle, report->data(), transferLength,
                      RequiredBytes(item->reportId, transferLength)) != hid::TransferResult::kOk) {
    return kErrFailed;
  }
  // The decode runs over the whole feature-length buffer even when fewer bytes were transferred;
  // the bytes not received stay zero.
  if (!DecodeReport(item, 1, *record_->parserData, report->data(),
                    static_cast<std::uint32_t>(report->size()), hid::ReportKind::kFeature)) {
    return kErrFailed;
  }
  return kResultOk;
}

ResultCode CHidWin::GetFeatureData(std::uint16_t page, std::uint16_t usage, std::uint8_t* buffer,
                                   std::uint32_t length) {
  if (buffer == nullptr) {
    return kErrInvalid;
  }
  // The buffer is zeroed before the lookup, so the caller sees zeros on every failure after the
  // null check.
  std::fill_n(buffer, length, std::uint8_t{0});
  HidItem* item = Lookup(featureItemIndex_, page, usage);
  if (item == nullptr) {
    return kErrNotFound;
  }
  std::vector<std::uint8_t> report;
  // One extra byte carries the report ID. The sum is computed in 64 bits so that a length of
  // 0xFFFFFFFF does not wrap to 0. Example: length 16 with feature length 33 transfers 17 bytes.
  const auto transfer = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{length} + 1, FeatureLength()));
  if (const ResultCode code = ReadFeatureReport(item, transfer, &report); Failed(code)) {
    return code;
  }
  // Copies from offset 0, where DecodeReport left the decoded value.
  std::copy_n(report.begin(), std::min<std::size_t>(length, report.size()), buffer);
  return kResultOk;
}

ResultCode CHidWin::SetFeatureData(std::uint16_t page, std::uint16_t usage,
                                   const std::uint8_t* data, std::uint32_t length) {
  HidItem* item = Lookup(featureItemIndex_, page, usage);
  if (item == nullptr) {
    return kErrNotFound;
  }
  item->filled = false;
  std::vector<std::uint8_t> report(FeatureLength(), 0);
  // report.empty() guarantees FeatureLength() is at least 1, so FeatureLength() - 1 below cannot
  // wrap.
  if (report.empty() || record_->handle == nullptr || (data == nullptr && length > 0)) {
    return kErrFailed;
  }
  // The encode status stays in item->status but does not stop the send; the caller's bytes then
  // overwrite the payload.
  EncodeReport(item, *record_->parserData, report.data(),
               static_cast<std::uint32_t>(report.size()));
  // Example: length 4 with feature length 9 gives n = 4, and 5 bytes are sent, ID included.
  const std::uint32_t n = std::min<std::uint32_t>(length, FeatureLength() - 1u);
  std::copy_n(data, n, report.begin() + 1);
  report[0] = static_cast<std::uint8_t>(item->reportId);
  return hid::SetFeature(*record_->handle, report.data(), n + 1) == hid::TransferResult::kOk
             ? kResultOk
             : kErrFailed;
}

ResultCode CHidWin::GetFeatureValue(std::uint16_t page, std::uint16_t usage, std::uint32_t* value) {
  if (value == nullptr) {
    return kErrInvalid;
  }
  *value = 0;
  HidItem* item = Lookup(featureItemIndex_, page, usage);
  if (item == nullptr) {
    return kErrNotFound;
  }
  // A control the descriptor declares only as a button has no value to decode; failing here
  // lets the caller turn to the raw 5-byte form instead of taking a 0 that was never read.
  if (item->isButton) {
    return kErrFailed;
  }
  std::vector<std::uint8_t> report;
  // Five bytes hold the report ID plus a four-byte value.
  const std::uint32_t transfer = std::min<std::uint32_t>(5u, FeatureLength());
  if (const ResultCode code = ReadFeatureReport(item, transfer, &report); Failed(code)) {
    return code;
  }
  *value = item->value;
  return kResultOk;
}

ResultCode CHidWin::SetFeatureValue(std::uint16_t page, std::uint16_t usage,
                                    const std::uint8_t* data) {
  HidItem* item = Lookup(featureItemIndex_, page, usage);
  if (item == nullptr) {
    return kErrNotFound;
  }
  item->filled = false;
  std::vector<std::uint8_t> report(FeatureLength(), 0);
  // data must hold at least min(FeatureLength() - 1, 4) bytes; those become bytes 1 to 4.
  if (report.empty() || record_->handle == nullptr || data == nullptr) {
    return kErrFailed;
  }
  EncodeReport(item, *record_->parserData, report.data(),
               static_cast<std::uint32_t>(report.size()));
  std::copy_n(data, std::min<std::size_t>(report.size() - 1, 4), report.begin() + 1);
  report[0] = static_cast<std::uint8_t>(item->reportId);
  const std::uint32_t transfer = std::min<std::uint32_t>(5u, FeatureLength());
  return hid::SetFeature(*record_->handle, report.data(), transfer) == hid::TransferResult::kOk
             ? kResultOk
             : kErrFailed;
}

// Looks up only the button-capability index. Transfer failures return kErrInvalid rather than
// kErrFailed.
ResultCode CHidWin::GetFeatureRaw32(std::uint16_t page, std::uint16_t usage, std::uint32_t* value) {
  if (value == nullptr) {
    return kErrInvalid;
  }
  *value = 0;
  const hid::HidButtonCaps* cap = Lookup(featureButtonCapIndex_, page, usage);
  if (cap == nullptr) {
    return kErrNotFound;
  }
  std::uint8_t report[5] = {cap->reportId, 0, 0, 0, 0};
  if (record_->handle == nullptr ||
      hid::GetFeature(*record_->handle, report, 5, RequiredBytes(cap->reportId, 5)) !=
          hid::TransferResult::kOk) {
    return kErrInvalid;
  }
  *value = static_cast<std::uint32_t>(report[1]) | static_cast<std::uint32_t>(report[2]) << 8 |
           static_cast<std::uint32_t>(report[3]) << 16 |
           static_cast<std::uint32_t>(report[4]) << 24;
  return kResultOk;
}

ResultCode CHidWin::SetFeatureRaw32(std::uint16_t page, std::uint16_t usage, std::uint32_t value) {
  const hid::HidButtonCaps* cap = Lookup(featureButtonCapIndex_, page, usage);
  if (cap == nullptr) {
    return kErrNotFound;
  }
  // Low byte first; all 5 bytes are always sent, whatever the declared report length.
  const std::uint8_t report[5] = {
      cap->reportId, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  if (record_->handle == nullptr ||
      hid::SetFeature(*record_->handle, report, 5) != hid::TransferResult::kOk) {
    return kErrInvalid;
  }
  return kResultOk;
}

std::uint16_t CHidWin::GetVendorId() {
  return record_->attributes.vendorId;
}
std::uint16_t CHidWin::GetProductId() {
  return record_->attributes.productId;
}
std::uint16_t CHidWin::GetVersionNumber() {
  return record_->attributes.versionNumber;
}

// Appends without clearing pages. Pages come in ascending order, and only those that have items
// are listed.
ResultCode CHidWin::ListFeaturePages(std::vector<std::uint16_t>* pages) {
  if (pages == nullptr) {
    return kErrInvalid;
  }
  for (const auto& entry : featureItemIndex_) {
    pages->push_back(entry.first);
  }
  return kResultOk;
}

// The page is checked before the pointer. A page known only through button capabilities succeeds
// and appends nothing.
ResultCode CHidWin::ListFeatureUsages(std::uint16_t page, std::vector<std::uint16_t>* usages) {
  if (!HasFeaturePage(page)) {
    return kErrNotFound;
  }
  if (usages == nullptr) {
    return kErrInvalid;
  }
  const auto entry = featureItemIndex_.find(page);
  if (entry != featureItemIndex_.end()) {
    // The multimap lists each usage once per item indexed under it, in ascending usage order.
    for (const auto& usage : entry->second) {
      usages->push_back(usage.first);
    }
  }
  return kResultOk;
}

// The device is gone exactly when a 10-byte request for report 0 fails because the device
// is no longer connected; a refusal of any other kind still means it is there.
bool CHidWin::IsConnected() {
  if (record_->handle == nullptr) {
    return false;
  }
  // The probe is zeroed, so its byte 0 asks for report ID 0.
  std::uint8_t probe[10] = {};
  return hid::GetFeature(*record_->handle, probe, sizeof probe) !=
         hid::TransferResult::kNotConnected;
}

ResultCode CHidWin::Close() {
  if (readerThread_.joinable()) {
    StopInputReader();
  }
  // The indexes are cleared before the record is emptied, because they point into the record's
  // feature tables.
  featureItemIndex_.clear();
  featureValueCapIndex_.clear();
  featureButtonCapIndex_.clear();
  CloseHidRecord(record_.get());
  return kResultOk;
}

ResultCode CHidWin::GetSerialAndModel(std::string* serial, std::string* model) {
  if (serial == nullptr || model == nullptr) {
    return kErrInvalid;
  }
  std::int32_t byteLength = 0;
  // byteLength receives the control's size from its value capability, or 0 if it is a button.
  if (Failed(GetFeatureItemInfo(0xFF00, 0x35, nullptr, nullptr, nullptr, nullptr, &byteLength))) {
    return kErrInvalid;
  }
  // One spare byte is added, and a negative length is clamped to 0.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(byteLength, 0)) + 1, 0);
  if (Failed(GetFeatureData(0xFF00, 0x35, buffer.data(), static_cast<std::uint32_t>(byteLength)))) {
    return kErrInvalid;
  }
  // Each text is 8 bytes in which a space ends the text as a terminator would.
  auto text = [&](std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < from + 8 && i < buffer.size(); ++i) {
      if (buffer[i] == 0 || buffer[i] == ' ') {
        break;
      }
      out.push_back(static_cast<char>(buffer[i]));
    }
    return out;
  };
  *serial = text(0);
  *model = text(8);
  return kResultOk;
}

const std::string& CHidWin::DevicePath() const {
  // Empty after Close, because CloseHidRecord resets the whole record.
  return record_->devicePath;
}

}  // namespace lf
