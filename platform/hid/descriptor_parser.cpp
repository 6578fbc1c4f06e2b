/*
 * Walks a HID report descriptor item by item and builds the capabilities of one chosen top-level
 * collection into a HidPreparsedData. Run reads each short item with ReadItem and sends it to
 * OnMain, OnGlobal or OnLocal. Global items update a state that Push and Pop save and restore.
 * Local items collect usages that the next main item consumes before ClearLocals drops them.
 * Collections are tracked on a stack that marks whether the current position lies inside the
 * target. Data main items advance a per-report bit counter for every collection but add
 * capabilities only inside the target, and Finish turns the counters into report lengths.
 */
#include "platform/hid/descriptor_parser.h"

#include <algorithm>
#include <vector>

namespace lf::hid {
namespace {

// A long item's prefix; Run refuses these instead of skipping them.
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Bits 2-3 of an item prefix; the fourth value is reserved and ignored by Run.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

// Main item tags.
constexpr std::uint8_t kTagInput = 0x8;
constexpr std::uint8_t kTagOutput = 0x9;
constexpr std::uint8_t kTagCollection = 0xA;
constexpr std::uint8_t kTagFeature = 0xB;
constexpr std::uint8_t kTagEndCollection = 0xC;

// Main item flag bits.
constexpr std::uint32_t kFlagVariable = 0x02;
constexpr std::uint32_t kFlagRelative = 0x04;
constexpr std::uint32_t kFlagNullState = 0x40;

// One short item: prefix bits 4-7 give tag, bits 2-3 type, bits 0-1 a size code (0, 1, 2 or 4
// bytes), then little-endian data.
struct Item {
  std::uint8_t type = 0;
  std::uint8_t tag = 0;
  std::uint8_t size = 0;
  std::uint32_t data = 0;

  // Sign-extends data by its byte size, e.g. size 1 with data 0xFF gives -1; a zero-size item has
  // data 0 and yields 0.
  std::int32_t Signed() const {
    switch (size) {
      case 1:
        return static_cast<std::int8_t>(data & 0xFF);
      case 2:
        return static_cast<std::int16_t>(data & 0xFFFF);
      default:
        return static_cast<std::int32_t>(data);
    }
  }
};

// The global item state in force at each main item; Push and Pop copy all of it, report ID
// included.
struct GlobalState {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::int32_t physicalMin = 0;
  std::int32_t physicalMax = 0;
  std::uint32_t unitExp = 0;
  std::uint32_t unit = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportId = 0;
  std::uint32_t reportCount = 0;
};

// A usage as the descriptor declared it; the page is resolved at the main item unless the
// usage carried its own (a four-byte usage).
struct PendingUsage {
  // For a four-byte usage the high 16 bits hold the page and the low 16 bits the usage.
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  bool isRange = false;
  // Only the minimum's page flag is kept; a range's page comes from its minimum item alone.
  bool minHasPage = false;
};

struct ResolvedUsage {
  std::uint16_t page = 0;
  std::uint16_t min = 0;
  std::uint16_t max = 0;
  bool isRange = false;
  // Count of usages in the range, e.g. min 1, max 3 gives 3; a single usage gives 1.
  std::uint32_t Span() const { return static_cast<std::uint32_t>(max - min) + 1u; }
};

class DescriptorParser {
 public:
  DescriptorParser(std::span<const std::uint8_t> bytes, int target, HidPreparsedData* out)
      : bytes_(bytes), target_(target), out_(out) {}

  ParseResult Run();
  int TopLevelCount() const { return topLevelCount_; }

 private:
  ParseError ReadItem(Item* item);
  ParseError OnMain(const Item& item);
  ParseError OnGlobal(const Item& item);
  ParseError OnLocal(const Item& item);
  ParseError OnCollection(const Item& item);
  ParseError OnEndCollection();
  ParseError OnData(ReportKind kind, std::uint32_t flags);
  ParseError ResolveUsages(std::vector<ResolvedUsage>* usages) const;
  ParseError AddCaps(ReportKind kind, std::uint32_t flags, std::uint32_t firstBit,
                     const std::vector<ResolvedUsage>& usages);
  HidCapability MakeCap(const ResolvedUsage& usage, std::uint32_t flags, std::uint32_t bitPosition,
                        std::uint32_t fields) const;
  ParseError AssignDataIndex(ReportKind kind, HidCapability* cap);
  void ClearLocals();
  void Finish();
  // The stack stores -1 for every collection outside the target, so a non-negative top means the
  // position lies inside it.
  bool InTarget() const { return !collectionStack_.empty() && collectionStack_.back() >= 0; }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  int target_;
  HidPreparsedData* out_;

  GlobalState global_;
  std::vector<GlobalState> pushed_;
  std::vector<PendingUsage> usages_;
  bool haveUsageMin_ = false;
  bool haveUsageMax_ = false;
  // A range is pushed only once both minimum and maximum have been seen, in either order.
  PendingUsage rangeUnderway_;

  // -1 for collections outside the target, else the link-collection node index.
  std::vector<int> collectionStack_;
  // Counts top-level collections in descriptor order; the counted index is compared with target_.
  int topLevelCount_ = 0;

  // Bits declared so far per report kind and report ID (across the whole descriptor, since
  // a report's fields follow one another whichever collection declares them).
  std::array<std::array<std::uint32_t, 256>, kReportKindCount> reportBits_{};
  // Report IDs the target declares data in; Finish sets lengths only for these.
  std::array<std::array<bool, 256>, kReportKindCount> usedByTarget_{};
  // Next free data index per report kind, shared by all capabilities of that kind.
  std::array<std::uint32_t, kReportKindCount> dataIndices_{};
};

// Called only with pos_ inside bytes_, so at least the prefix byte exists and the subtraction
// cannot underflow.
ParseError DescriptorParser::ReadItem(Item* item) {
  const std::uint8_t prefix = bytes_[pos_];
  if (prefix == kLongItemPrefix) {
    return ParseError::kLongItem;
  }
  const std::size_t sizes[4] = {0, 1, 2, 4};
  // Size code 3 means four data bytes, not three.
  const std::size_t size = sizes[prefix & 0x3];
  if (bytes_.size() - pos_ - 1 < size) {
    return ParseError::kTruncated;
  }
  item->type = static_cast<std::uint8_t>((prefix >> 2) & 0x3);
  item->tag = static_cast<std::uint8_t>(prefix >> 4);
  item->size = static_cast<std::uint8_t>(size);
  item->data = 0;
  for (std::size_t i = 0; i < size; ++i) {
    item->data |= static_cast<std::uint32_t>(bytes_[pos_ + 1 + i]) << (8 * i);
  }
  pos_ += 1 + size;
  return ParseError::kNone;
}

// *out_ is reset at the start and again on every later error, so a refused descriptor never leaves
// partial capabilities behind.
ParseResult DescriptorParser::Run() {
  *out_ = HidPreparsedData{};
  if (bytes_.empty() || bytes_.size() > kMaxDescriptorBytes) {
    return {bytes_.empty() ? ParseError::kEmpty : ParseError::kDescriptorTooLong, 0};
  }
  while (pos_ < bytes_.size()) {
    // The failing item's offset is reported, not where reading stopped.
    const std::size_t start = pos_;
    Item item;
    ParseError error = ReadItem(&item);
    if (error == ParseError::kNone) {
      switch (item.type) {
        case kMain:
          error = OnMain(item);
          break;
        case kGlobal:
          error = OnGlobal(item);
          break;
        case kLocal:
          error = OnLocal(item);
          break;
        default:
          break;  // reserved item types carry nothing we use
      }
    }
    if (error != ParseError::kNone) {
      *out_ = HidPreparsedData{};
      return {error, start};
    }
  }
  // Collections still open at the end mean the descriptor is unbalanced.
  if (!collectionStack_.empty()) {
    *out_ = HidPreparsedData{};
    return {ParseError::kUnbalancedCollection, pos_};
  }
  if (topLevelCount_ == 0) {
    return {ParseError::kEmpty, pos_};
  }
  // The target's existence is known only once the whole descriptor has been counted.
  if (target_ >= topLevelCount_) {
    *out_ = HidPreparsedData{};
    return {ParseError::kNoSuchCollection, pos_};
  }
  // Lengths are computed last, after every data item of every collection has advanced reportBits_.
  Finish();
  return {};
}

// Unknown main tags are accepted, and locals are dropped after every main item, whatever its
// result.
ParseError DescriptorParser::OnMain(const Item& item) {
  ParseError error = ParseError::kNone;
  switch (item.tag) {
    case kTagInput:
      error = OnData(ReportKind::kInput, item.data);
      break;
    case kTagOutput:
      error = OnData(ReportKind::kOutput, item.data);
      break;
    case kTagFeature:
      error = OnData(ReportKind::kFeature, item.data);
      break;
    case kTagCollection:
      error = OnCollection(item);
      break;
    case kTagEndCollection:
      error = OnEndCollection();
      break;
    default:
      break;
  }
  // Local items apply only to the main item that follows them.
  ClearLocals();
  return error;
}

ParseError DescriptorParser::OnGlobal(const Item& item) {
  switch (item.tag) {
    case 0x0:
      global_.usagePage = static_cast<std::uint16_t>(item.data);
      break;
    case 0x1:
      global_.logicalMin = item.Signed();
      break;
    case 0x2:
      global_.logicalMax = item.Signed();
      break;
    case 0x3:
      global_.physicalMin = item.Signed();
      break;
    case 0x4:
      global_.physicalMax = item.Signed();
      break;
    case 0x5:
      global_.unitExp = item.data;
      break;
    case 0x6:
      global_.unit = item.data;
      break;
    case 0x7:
      global_.reportSize = item.data;
      break;
    case 0x8:
      // Report ID 0 is the slot used when a descriptor declares no IDs, so the descriptor may not
      // name it.
      if (item.data == 0 || item.data > 255) {
        return ParseError::kBadReportId;
      }
      global_.reportId = item.data;
      out_->usesReportIds = true;
      break;
    case 0x9:
      global_.reportCount = item.data;
      break;
    // Push saves the whole global state; the depth cap bounds the saved copies.
    case 0xA:
      if (pushed_.size() >= kMaxPushDepth) {
        return ParseError::kPushTooDeep;
      }
      pushed_.push_back(global_);
      break;
    case 0xB:
      if (pushed_.empty()) {
        return ParseError::kPopWithoutPush;
      }
      global_ = pushed_.back();
      pushed_.pop_back();
      break;
    default:
      break;
  }
  return ParseError::kNone;
}

ParseError DescriptorParser::OnLocal(const Item& item) {
  // A four-byte local item carries its own usage page in its high half.
  const bool hasPage = item.size == 4;
  switch (item.tag) {
    case 0x0:  // Usage
      usages_.push_back({item.data, item.data, false, hasPage});
      break;
    case 0x1:  // Usage Minimum
      rangeUnderway_.min = item.data;
      rangeUnderway_.minHasPage = hasPage;
      haveUsageMin_ = true;
      break;
    case 0x2:  // Usage Maximum
      rangeUnderway_.max = item.data;
      haveUsageMax_ = true;
      break;
    default:
      return ParseError::kNone;  // designators, strings and delimiters are not used
  }
  if (haveUsageMin_ && haveUsageMax_) {
    rangeUnderway_.isRange = true;
    usages_.push_back(rangeUnderway_);
    haveUsageMin_ = haveUsageMax_ = false;
    rangeUnderway_ = {};
  }
  // The cap is checked after each addition, so a main item's usages never exceed
  // kMaxUsagesPerItem.
  return usages_.size() > kMaxUsagesPerItem ? ParseError::kTooManyUsages : ParseError::kNone;
}

void DescriptorParser::ClearLocals() {
  usages_.clear();
  haveUsageMin_ = haveUsageMax_ = false;
  rangeUnderway_ = {};
}

// Pages are resolved against the global usage page in force at the main item, not at the usage
// item.
ParseError DescriptorParser::ResolveUsages(std::vector<ResolvedUsage>* usages) const {
  for (const PendingUsage& u : usages_) {
    ResolvedUsage r;
    // Example: usage 0x000C00E9 in four bytes gives page 0x0C, usage 0xE9.
    r.page = u.minHasPage ? static_cast<std::uint16_t>(u.min >> 16) : global_.usagePage;
    r.min = static_cast<std::uint16_t>(u.min & 0xFFFF);
    r.max = static_cast<std::uint16_t>(u.max & 0xFFFF);
    r.isRange = u.isRange;
    if (r.min > r.max) {
      return ParseError::kBadUsageRange;
    }
    usages->push_back(r);
  }
  return ParseError::kNone;
}

// Usages are resolved before the top-level check, so a bad range is refused even outside the
// target.
ParseError DescriptorParser::OnCollection(const Item& item) {
  if (collectionStack_.size() >= kMaxCollectionDepth) {
    return ParseError::kNestingTooDeep;
  }
  std::vector<ResolvedUsage> usages;
  if (ParseError error = ResolveUsages(&usages); error != ParseError::kNone) {
    return error;
  }
  HidLinkCollectionNode node;
  // A collection without a usage keeps the node's default link usage.
  if (!usages.empty()) {
    node.linkUsagePage = usages.front().page;
    node.linkUsage = usages.front().min;
  }
  node.collectionType = static_cast<std::uint8_t>(item.data);
  // A top-level collection: the target becomes link-collection node 0 and its usage is the
  // collection's.
  if (collectionStack_.empty()) {
    const int index = topLevelCount_++;
    if (index == target_) {
      out_->usagePage = node.linkUsagePage;
      out_->usage = node.linkUsage;
      out_->linkCollections.push_back(node);
      collectionStack_.push_back(0);
    } else {
      collectionStack_.push_back(-1);
    }
    return ParseError::kNone;
  }
  // Collections nested in a non-target collection stay outside the target.
  if (!InTarget()) {
    collectionStack_.push_back(-1);
    return ParseError::kNone;
  }
  if (out_->linkCollections.size() >= kMaxLinkCollections) {
    return ParseError::kTooManyCaps;
  }
  // The parent is the node index on top of the stack, and the new node's index is the list size
  // before the push.
  node.parent = static_cast<std::uint16_t>(collectionStack_.back());
  collectionStack_.push_back(static_cast<int>(out_->linkCollections.size()));
  out_->linkCollections.push_back(node);
  return ParseError::kNone;
}

ParseError DescriptorParser::OnEndCollection() {
  if (collectionStack_.empty()) {
    return ParseError::kUnbalancedCollection;
  }
  collectionStack_.pop_back();
  return ParseError::kNone;
}

// The bit counter advances for every collection so later fields of a shared report keep their
// positions.
ParseError DescriptorParser::OnData(ReportKind kind, std::uint32_t flags) {
  const auto k = static_cast<std::size_t>(kind);
  const std::uint32_t id = global_.reportId;
  // Computed in 64 bits so a huge size times count cannot wrap before the limit check.
  const std::uint64_t bits = static_cast<std::uint64_t>(global_.reportSize) * global_.reportCount;
  const std::uint32_t firstBit = reportBits_[k][id];
  // One byte of kMaxReportBytes is kept for the report-ID byte that Finish and AddCaps account
  // for.
  if (firstBit + bits > (kMaxReportBytes - 1) * 8) {
    return ParseError::kReportTooLong;
  }
  reportBits_[k][id] = static_cast<std::uint32_t>(firstBit + bits);
  if (!InTarget()) {
    return ParseError::kNone;
  }
  usedByTarget_[k][id] = true;
  std::vector<ResolvedUsage> usages;
  if (ParseError error = ResolveUsages(&usages); error != ParseError::kNone) {
    return error;
  }
  // An item with no usages or no bits still took space in the report but produces no capability.
  if (usages.empty() || bits == 0) {
    return ParseError::kNone;  // padding
  }
  if (global_.reportSize > 32) {
    return ParseError::kBadReportSize;
  }
  // Bit positions count from after the leading report-ID byte, so the first field of a report sits
  // at bit 8.
  return AddCaps(kind, flags, firstBit + 8, usages);
}

HidCapability DescriptorParser::MakeCap(const ResolvedUsage& usage, std::uint32_t flags,
                                        std::uint32_t bitPosition, std::uint32_t fields) const {
  HidCapability cap;
  cap.usagePage = usage.page;
  cap.reportId = static_cast<std::uint8_t>(global_.reportId);
  cap.isRange = usage.isRange;
  cap.usageMin = usage.min;
  cap.usageMax = usage.max;
  cap.bitField = static_cast<std::uint16_t>(flags & 0x1FF);
  cap.isAbsolute = (flags & kFlagRelative) == 0;
  cap.hasNull = (flags & kFlagNullState) != 0;
  cap.isArray = (flags & kFlagVariable) == 0;
  // Only called inside the target, so the stack top is a valid node index.
  cap.linkCollection = static_cast<std::uint16_t>(collectionStack_.back());
  const HidLinkCollectionNode& node = out_->linkCollections[cap.linkCollection];
  cap.linkUsagePage = node.linkUsagePage;
  cap.linkUsage = node.linkUsage;
  cap.bitSize = static_cast<std::uint16_t>(global_.reportSize);
  cap.reportCount = static_cast<std::uint16_t>(fields);
  cap.logicalMin = global_.logicalMin;
  cap.logicalMax = global_.logicalMax;
  cap.physicalMin = global_.physicalMin;
  cap.physicalMax = global_.physicalMax;
  cap.units = global_.unit;
  cap.unitsExp = global_.unitExp;
  cap.bitPosition = bitPosition;
  return cap;
}

// A range takes one data index per usage; e.g. with next 4 a range 1..3 gets indices 4..6 and next
// becomes 7.
ParseError DescriptorParser::AssignDataIndex(ReportKind kind, HidCapability* cap) {
  std::uint32_t& next = dataIndices_[static_cast<std::size_t>(kind)];
  const std::uint32_t span =
      cap->isRange ? static_cast<std::uint32_t>(cap->usageMax - cap->usageMin) + 1u : 1u;
  // The cap keeps every data index within 16 bits.
  if (next + span > 0x10000) {
    return ParseError::kTooManyUsages;
  }
  cap->dataIndexMin = static_cast<std::uint16_t>(next);
  cap->dataIndexMax = static_cast<std::uint16_t>(next + span - 1);
  next += span;
  return ParseError::kNone;
}

// Array items become one button capability per usage (or range), all over the same fields.
// Variable items hand their fields to the usages in order, the last usage taking every
// field left; one-bit fields are buttons, wider ones values. The capabilities of one main
// item are stored last field first.
ParseError DescriptorParser::AddCaps(ReportKind kind, std::uint32_t flags, std::uint32_t firstBit,
                                     const std::vector<ResolvedUsage>& usages) {
  const bool isArray = (flags & kFlagVariable) == 0;
  // Array items are buttons regardless of size; variable items are buttons only with one-bit
  // fields.
  const bool isButton = isArray || global_.reportSize == 1;
  std::vector<HidCapability> caps;
  std::uint32_t remaining = global_.reportCount;
  std::uint32_t bit = firstBit;
  std::uint32_t arrayIndex = 0;
  // Example: variable one-bit item, count 5, usages range 1..3 then 5: first cap takes 3 fields,
  // the last takes the remaining 2, at bits firstBit and firstBit+3.
  for (std::size_t i = 0; i < usages.size() && remaining > 0; ++i) {
    const bool last = i + 1 == usages.size();
    const std::uint32_t fields =
        isArray ? global_.reportCount : (last ? remaining : std::min(usages[i].Span(), remaining));
    HidCapability cap = MakeCap(usages[i], flags, isArray ? firstBit : bit, fields);
    if (isButton && !isArray) {
      // Variable buttons carry no logical range.
      cap.logicalMin = cap.logicalMax = 0;
    }
    if (isArray) {
      cap.arrayIndex = arrayIndex;
      // Array indices accumulate usage spans, so the second usage's index starts after the first's
      // span.
      arrayIndex += usages[i].Span();
    }
    if (ParseError error = AssignDataIndex(kind, &cap); error != ParseError::kNone) {
      return error;
    }
    caps.push_back(cap);
    // Variable capabilities consume their fields; array ones share the same fields and leave
    // remaining untouched.
    if (!isArray) {
      bit += fields * global_.reportSize;
      remaining -= fields;
    }
  }
  HidReportTable& table = out_->Table(kind);
  auto& list = isButton ? table.buttonCaps : table.valueCaps;
  // The limit covers buttons and values of a kind together.
  if (table.buttonCaps.size() + table.valueCaps.size() + caps.size() > kMaxCapsPerKind) {
    return ParseError::kTooManyCaps;
  }
  // Inserted in reverse, so the capability for the last fields comes first.
  list.insert(list.end(), caps.rbegin(), caps.rend());
  return ParseError::kNone;
}

// Report length in bytes is the bit count rounded up plus the report-ID byte, e.g. 24 bits gives
// 4.
void DescriptorParser::Finish() {
  for (int k = 0; k < kReportKindCount; ++k) {
    HidReportTable& table = out_->reports[static_cast<std::size_t>(k)];
    std::uint32_t longest = 0;
    for (std::size_t id = 0; id < 256; ++id) {
      if (usedByTarget_[static_cast<std::size_t>(k)][id]) {
        const std::uint32_t length = (reportBits_[static_cast<std::size_t>(k)][id] + 7) / 8 + 1;
        table.reportLengths[static_cast<std::uint8_t>(id)] = static_cast<std::uint16_t>(length);
        longest = std::max(longest, length);
      }
    }
    // The longest report of the kind, 0 when the target uses none.
    table.reportByteLength = static_cast<std::uint16_t>(longest);
  }
}

}  // namespace

std::string_view DescribeParseError(ParseError error) {
  switch (error) {
    case ParseError::kNone:
      return "no error";
    case ParseError::kEmpty:
      return "the descriptor declares no top-level collection";
    case ParseError::kDescriptorTooLong:
      return "the descriptor is longer than any device may declare";
    case ParseError::kTruncated:
      return "an item runs past the end of the descriptor";
    case ParseError::kLongItem:
      return "the descriptor uses long items";
    case ParseError::kUnbalancedCollection:
      return "collections do not open and close in pairs";
    case ParseError::kNestingTooDeep:
      return "collections nest too deeply";
    case ParseError::kPushTooDeep:
      return "too many pushes without pops";
    case ParseError::kPopWithoutPush:
      return "a pop without a push";
    case ParseError::kBadReportId:
      return "a report ID outside 1..255";
    case ParseError::kBadReportSize:
      return "a data field wider than 32 bits";
    case ParseError::kReportTooLong:
      return "a report longer than the transfer limit";
    case ParseError::kTooManyUsages:
      return "too many usages";
    case ParseError::kTooManyCaps:
      return "too many controls";
    case ParseError::kBadUsageRange:
      return "a usage range whose minimum lies above its maximum";
    case ParseError::kNoSuchCollection:
      return "no such top-level collection";
  }
  // Reached only for a value outside the enumeration.
  return "unknown parse error";
}

ParseResult ParseReportDescriptor(std::span<const std::uint8_t> descriptor, int topLevelCollection,
                                  HidPreparsedData* out) {
  DescriptorParser parser(descriptor, topLevelCollection, out);
  return parser.Run();
}

// Parses with target 0 into a scratch result; any accepted descriptor has at least one top-level
// collection, so target 0 always exists.
ParseResult CountTopLevelCollections(std::span<const std::uint8_t> descriptor, int* count) {
  HidPreparsedData scratch;
  DescriptorParser parser(descriptor, 0, &scratch);
  const ParseResult result = parser.Run();
  *count = result.ok() ? parser.TopLevelCount() : 0;
  return result;
}

}  // namespace lf::hid
