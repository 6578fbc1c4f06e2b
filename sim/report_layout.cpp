/*
 * Builds report layouts in two ways. From a control list, it lays the controls out and emits a
 * matching HID report descriptor. From a given descriptor, it parses it and locates each control
 * by usage among its feature fields. DescriptorWriter appends short items, and PlaceByUsage maps
 * parsed value or button caps to a report ID and byte offset. LayoutFor chooses between the two by
 * whether the configuration has a descriptor for the mode, and lookups scan placements in order.
 */
#include "sim/report_layout.h"

#include "platform/hid/descriptor_parser.h"

namespace lf::sim {
namespace {

// Short items of the HID report descriptor: prefix byte (tag, type, size) then data.
constexpr std::uint8_t kUsagePage16 = 0x06;
constexpr std::uint8_t kUsage8 = 0x09;
constexpr std::uint8_t kCollection = 0xA1;
constexpr std::uint8_t kEndCollection = 0xC0;
constexpr std::uint8_t kReportId = 0x85;
constexpr std::uint8_t kLogicalMin8 = 0x15;
constexpr std::uint8_t kLogicalMax8 = 0x25;
constexpr std::uint8_t kLogicalMax16 = 0x26;
constexpr std::uint8_t kLogicalMax32 = 0x27;
constexpr std::uint8_t kReportSize8 = 0x75;
constexpr std::uint8_t kReportCount8 = 0x95;
constexpr std::uint8_t kReportCount16 = 0x96;
constexpr std::uint8_t kFeature = 0xB1;
// Feature item data: 0x02 marks a data, variable, absolute field; 0x03 marks constant padding.
constexpr std::uint8_t kDataVariableAbsolute = 0x02;
constexpr std::uint8_t kConstantVariable = 0x03;
constexpr std::uint8_t kApplication = 0x01;

class DescriptorWriter {
 public:
  explicit DescriptorWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Item with no data bytes, as End Collection needs.
  void Item(std::uint8_t prefix) { out_.push_back(prefix); }
  void Item(std::uint8_t prefix, std::uint8_t value) {
    out_.push_back(prefix);
    out_.push_back(value);
  }
  // Data bytes follow the prefix low byte first.
  void Item16(std::uint8_t prefix, std::uint16_t value) {
    out_.push_back(prefix);
    out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  // Counts of 256 or more need the 2-byte Report Count item.
  void ReportCount(std::size_t count) {
    if (count < 256) {
      Item(kReportCount8, static_cast<std::uint8_t>(count));
    } else {
      Item16(kReportCount16, static_cast<std::uint16_t>(count));
    }
  }
  // HID logical values are signed, so 0x7FFFFFFF is the largest positive maximum a 4-byte item can
  // declare.
  void Value32() {
    Item(kLogicalMin8, 0);
    out_.insert(out_.end(), {kLogicalMax32, 0xFF, 0xFF, 0xFF, 0x7F});
    Item(kReportSize8, 32);
    ReportCount(1);
    Item(kFeature, kDataVariableAbsolute);
  }
  // A 1-bit button plus 31 constant bits fills 4 bytes, matching the 4-byte length PlaceByUsage
  // gives buttons.
  void ButtonWithPadding() {
    Item(kLogicalMin8, 0);
    Item(kLogicalMax8, 1);
    Item(kReportSize8, 1);
    ReportCount(1);
    Item(kFeature, kDataVariableAbsolute);
    Item(kReportSize8, 31);
    ReportCount(1);
    Item(kFeature, kConstantVariable);
  }
  void ByteArray(std::size_t length) {
    Item(kLogicalMin8, 0);
    // 255 needs a 2-byte item, because 0xFF in a 1-byte signed item would mean -1.
    Item16(kLogicalMax16, 0x00FF);
    Item(kReportSize8, 8);
    ReportCount(length);
    Item(kFeature, kDataVariableAbsolute);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// The place of a control among a parsed descriptor's feature fields; false when it is not
// declared there, or not on a byte boundary.
bool PlaceByUsage(const hid::HidPreparsedData& data, const ControlDef& control,
                  ControlPlacement* placement) {
  const hid::HidReportTable& table = data.Table(hid::ReportKind::kFeature);
  for (const hid::HidValueCaps& cap : table.valueCaps) {
    if (cap.usagePage != control.page || !cap.HasUsage(control.usage)) {
      continue;
    }
    // A usage range gives each usage one field of its own; a single usage owns them all.
    const std::uint32_t index = static_cast<std::uint32_t>(control.usage - cap.usageMin);
    const std::uint32_t first = cap.bitPosition + index * cap.bitSize;
    const std::uint32_t bits = cap.bitSize * (cap.isRange ? 1u : cap.reportCount);
    if (first % 8 != 0 || bits % 8 != 0 || bits == 0) {
      return false;
    }
    *placement = {control, cap.reportId, first / 8 - 1};
    placement->control.byteLength = bits / 8;
    return true;
  }
  for (const hid::HidButtonCaps& cap : table.buttonCaps) {
    // Array-style buttons carry usage indices rather than one bit per usage, so they are skipped.
    if (cap.usagePage != control.page || !cap.HasUsage(control.usage) || cap.isArray) {
      continue;
    }
    const std::uint32_t first =
        cap.bitPosition + static_cast<std::uint32_t>(control.usage - cap.usageMin);
    if (first % 8 != 0) {
      return false;
    }
    *placement = {control, cap.reportId, first / 8 - 1};
    placement->control.kind = ControlKind::kButton;
    // Reached as 4 raw bytes whatever width the descriptor declares.
    placement->control.byteLength = 4;
    return true;
  }
  return false;
}

}  // namespace

ReportLayout::ReportLayout(std::vector<std::uint8_t> descriptor,
                           const std::vector<ControlDef>& controls)
    : reportIds_(false), descriptor_(std::move(descriptor)) {
  hid::HidPreparsedData data;
  const bool parsed = hid::ParseReportDescriptor(descriptor_, 0, &data).ok();
  // If parsing fails, report IDs stay off and every control goes to missing_.
  reportIds_ = parsed && data.usesReportIds;
  for (const ControlDef& control : controls) {
    ControlPlacement placement;
    if (parsed && PlaceByUsage(data, control, &placement)) {
      placements_.push_back(placement);
    } else {
      missing_.push_back(control);
    }
  }
}

ReportLayout LayoutFor(const MonitorConfig& config, MonitorMode mode) {
  const std::vector<std::uint8_t>& given =
      mode == MonitorMode::kNormal ? config.normalDescriptor : config.updateDescriptor;
  // An empty descriptor for the mode means the layout is built from the mode's controls.
  if (given.empty()) {
    return ReportLayout(ControlsFor(config, mode), config.reportIds);
  }
  return ReportLayout(given, ControlsFor(config, mode));
}

ReportLayout::ReportLayout(std::vector<ControlDef> controls, bool reportIds)
    : reportIds_(reportIds) {
  // With IDs, every offset is 0 and IDs run 1, 2, …; without them, every ID is 0 and offsets
  // accumulate. Lengths 4, 10, 4 give offsets 0, 4, 14.
  std::size_t offset = 0;
  std::uint8_t nextId = 1;
  for (const ControlDef& control : controls) {
    ControlPlacement placement{control, 0, 0};
    if (reportIds_) {
      placement.reportId = nextId++;
    } else {
      placement.offset = offset;
      offset += control.byteLength;
    }
    placements_.push_back(placement);
  }
  BuildDescriptor();
}

void ReportLayout::BuildDescriptor() {
  DescriptorWriter writer(descriptor_);
  // Opens one application collection on the identity page, usage 1, closed after the last control.
  writer.Item16(kUsagePage16, usage::kPageIdentity);
  writer.Item(kUsage8, 0x01);
  writer.Item(kCollection, kApplication);
  std::uint16_t page = usage::kPageIdentity;
  for (const ControlPlacement& placement : placements_) {
    const ControlDef& control = placement.control;
    // Usage Page is global state in a descriptor, so the item is emitted only when the page
    // changes.
    if (control.page != page) {
      page = control.page;
      writer.Item16(kUsagePage16, page);
    }
    if (reportIds_) {
      // Each control gets its own Report ID item, which starts a new report.
      writer.Item(kReportId, placement.reportId);
    }
    writer.Item(kUsage8, static_cast<std::uint8_t>(control.usage));
    switch (control.kind) {
      case ControlKind::kValue:
        writer.Value32();
        break;
      case ControlKind::kButton:
        writer.ButtonWithPadding();
        break;
      case ControlKind::kArray:
        writer.ByteArray(control.byteLength);
        break;
    }
  }
  writer.Item(kEndCollection);
}

std::vector<const ControlPlacement*> ReportLayout::ControlsOf(std::uint8_t reportId) const {
  std::vector<const ControlPlacement*> result;
  for (const ControlPlacement& placement : placements_) {
    if (placement.reportId == reportId) {
      result.push_back(&placement);
    }
  }
  return result;
}

std::size_t ReportLayout::DataLength(std::uint8_t reportId) const {
  std::size_t length = 0;
  for (const ControlPlacement* placement : ControlsOf(reportId)) {
    // The largest end offset: controls at 0 and 4 with lengths 4 and 10 give 14.
    length = std::max(length, placement->offset + placement->control.byteLength);
  }
  return length;
}

const ControlPlacement* ReportLayout::Find(std::uint16_t page, std::uint16_t usage) const {
  for (const ControlPlacement& placement : placements_) {
    // The first placement with this page and usage wins.
    if (placement.control.page == page && placement.control.usage == usage) {
      return &placement;
    }
  }
  return nullptr;
}

}  // namespace lf::sim
