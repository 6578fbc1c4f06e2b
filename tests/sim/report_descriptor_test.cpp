// The descriptor an emulated monitor presents, read back with a small independent item
// walker: every control must sit in the report the monitor answers for it, with the size
// the monitor fills.
#include <gtest/gtest.h>

#include <map>

#include "sim/report_layout.h"

namespace lf::sim {
namespace {

// One feature main item, carrying the global state that was in force when the walker reached it.
struct Field {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  std::uint8_t reportId = 0;
  std::uint32_t bitSize = 0;
  std::uint32_t count = 0;
  bool constant = false;
  std::int64_t logicalMax = 0;
};

// Little-endian item data: bytes 0x00 0xFF with size 2 give 0xFF00.
std::uint32_t ItemData(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<std::uint32_t>(d[at + i]) << (8 * i);
  }
  return value;
}

// Walks short items; returns the feature fields in order, and the collection depth at the
// end through *depth.
std::vector<Field> WalkFeatures(const std::vector<std::uint8_t>& d, int* depth) {
  std::vector<Field> fields;
  Field global;
  std::vector<std::uint16_t> usages;
  *depth = 0;
  for (std::size_t at = 0; at < d.size();) {
    std::uint8_t prefix = d[at];
    // The low two bits give the data size: 0, 1 or 2 bytes, and 3 means 4 bytes.
    std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    EXPECT_LE(at + 1 + size, d.size());
    std::uint32_t data = ItemData(d, at + 1, size);
    // Masking off the size bits leaves the HID item tag and type. Usage Page, Report ID, Report
    // Size, Report Count and Logical Maximum are globals, Usage is a local, and Collection, End
    // Collection and Feature are main items.
    switch (prefix & 0xFC) {
      case 0x04:
        global.page = static_cast<std::uint16_t>(data);
        break;
      case 0x84:
        global.reportId = static_cast<std::uint8_t>(data);
        break;
      case 0x74:
        global.bitSize = data;
        break;
      case 0x94:
        global.count = data;
        break;
      case 0x24:
        // A one-byte maximum is sign-extended, so 0xFF means -1. Wider data is taken unsigned, so
        // 0x00FF at size 2 stays 255.
        global.logicalMax =
            size == 1 ? std::int64_t{static_cast<std::int8_t>(data)} : std::int64_t{data};
        break;
      case 0x08:
        usages.push_back(static_cast<std::uint16_t>(data));
        break;
      case 0xA0:
        ++*depth;
        // A collection consumes its usages, so its own usage is not attached to the first feature
        // inside it.
        usages.clear();
        break;
      case 0xC0:
        --*depth;
        break;
      case 0xB0: {
        Field field = global;
        // Only the first pending usage names the field. A field without a usage gets 0.
        field.usage = usages.empty() ? 0 : usages.front();
        // Bit 0 of the Feature data marks a constant field, which is padding.
        field.constant = (data & 1) != 0;
        fields.push_back(field);
        // Local usages apply to one main item only. Globals carry on until they are redefined.
        usages.clear();
        break;
      }
      default:
        break;
    }
    // Skips the prefix byte and its data.
    at += 1 + size;
  }
  return fields;
}

// reportIds chooses numbered reports. buttons is copied into the config's button usages.
struct DescriptorCase {
  const char* name;
  bool reportIds;
  MonitorMode mode;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> buttons;
};

TEST(ReportDescriptorTest, EveryControlSitsWhereTheMonitorAnswersIt) {
  const DescriptorCase cases[] = {
      {"numbered normal", true, MonitorMode::kNormal, {}},
      {"numbered loader", true, MonitorMode::kUpdate, {}},
      {"one report normal", false, MonitorMode::kNormal, {}},
      {"buttons", true, MonitorMode::kNormal, {{0xFF01, 0xC0}, {0xFF00, 0xB8}}},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorConfig config;
    config.reportIds = c.reportIds;
    config.buttonUsages = c.buttons;
    ReportLayout layout(ControlsFor(config, c.mode), c.reportIds);
    // Starts at -1 so that a walker which never writes depth fails the check below.
    int depth = -1;
    std::vector<Field> fields = WalkFeatures(layout.Descriptor(), &depth);
    EXPECT_EQ(depth, 0);

    // Padding counts too: 32 value bits plus 1 button bit plus 7 constant bits make 40, which must
    // match a DataLength of 5 bytes. Without report IDs every field falls under key 0.
    std::map<std::uint8_t, std::uint32_t> bitsPerReport;
    for (const Field& field : fields) {
      bitsPerReport[field.reportId] += field.bitSize * field.count;
    }
    for (const auto& [id, bits] : bitsPerReport) {
      EXPECT_EQ(bits, layout.DataLength(id) * 8) << "report " << int{id};
    }
    for (const Field& field : fields) {
      // Padding has no usage, so there is no placement to compare it with.
      if (field.constant) {
        continue;
      }
      const ControlPlacement* placement = layout.Find(field.page, field.usage);
      // ASSERT ends the whole test here, because placement is dereferenced next.
      ASSERT_NE(placement, nullptr) << std::hex << field.page << ":" << field.usage;
      EXPECT_EQ(field.reportId, placement->reportId);
      switch (placement->control.kind) {
        case ControlKind::kValue:
          EXPECT_EQ(field.bitSize * field.count, 32u);
          // A value field must fill 32 bits and allow more than two states. A button is exactly
          // one bit with maximum 1.
          EXPECT_GT(field.logicalMax, 1);
          break;
        case ControlKind::kButton:
          EXPECT_EQ(field.bitSize * field.count, 1u);
          EXPECT_EQ(field.logicalMax, 1);
          break;
        case ControlKind::kArray:
          // An array is declared as bytes, one count per byte of the control.
          EXPECT_EQ(field.bitSize, 8u);
          EXPECT_EQ(field.count, placement->control.byteLength);
          break;
      }
    }
  }
}

// Each variant of the config or mode must declare the listed usages and none of the absent ones.
TEST(ReportDescriptorTest, VariantsDeclareExactlyTheirUsages) {
  struct Case {
    const char* name;
    void (*configure)(MonitorConfig&);
    MonitorMode mode;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> present;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> absent;
  };
  const Case cases[] = {
      {"full normal",
       [](MonitorConfig&) {},
       MonitorMode::kNormal,
       {{0xFF02, 0xC2}, {0xFF03, 0x01}, {0xFF01, 0x54}, {0xFF01, 0x53}, {0xFF01, 0x45}},
       {{0xFF00, 0x09}, {0xFF00, 0xD2}, {0xFF01, 0xA4}, {0xFF02, 0xF8}, {0xFF02, 0xF2}}},
      {"old style",
       [](MonitorConfig& c) {
         c.blockChannel = false;
         c.handshake = false;
         c.setting54OwnUsage = false;
         c.setting53OwnUsage = false;
         c.setting45Control = Setting45Control::kThroughA4;
       },
       MonitorMode::kNormal,
       {{0xFF00, 0x09}, {0xFF00, 0xD2}, {0xFF01, 0xA4}},
       {{0xFF02, 0xC2}, {0xFF02, 0x37}, {0xFF03, 0x01}, {0xFF03, 0x22}, {0xFF01, 0x45}}},
      {"no setting 45",
       [](MonitorConfig& c) { c.setting45Control = Setting45Control::kNone; },
       MonitorMode::kNormal,
       {},
       {{0xFF01, 0x45}, {0xFF01, 0xA4}}},
      {"loader",
       [](MonitorConfig&) {},
       MonitorMode::kUpdate,
       {{0xFF02, 0xF8}, {0xFF02, 0xF2}, {0xFF02, 0xFA}, {0xFF00, 0x35}},
       {{0xFF02, 0xC2}, {0xFF02, 0xF9}}},
      {"loader without marker and target",
       [](MonitorConfig& c) {
         c.updateMarker = false;
         c.loaderTargetSelect = false;
       },
       MonitorMode::kUpdate,
       {{0xFF02, 0xF0}},
       {{0xFF02, 0xF8}, {0xFF02, 0xFA}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorConfig config;
    // Each case edits the default MonitorConfig, so only the fields it sets differ from the
    // defaults.
    c.configure(config);
    // Numbered reports in every case. Only whether a usage is placed is checked here, not where.
    ReportLayout layout(ControlsFor(config, c.mode), true);
    for (auto [page, usage] : c.present) {
      EXPECT_NE(layout.Find(page, usage), nullptr) << std::hex << page << ":" << usage;
    }
    for (auto [page, usage] : c.absent) {
      EXPECT_EQ(layout.Find(page, usage), nullptr) << std::hex << page << ":" << usage;
    }
  }
}

}  // namespace
}  // namespace lf::sim
