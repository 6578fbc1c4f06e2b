// Recording the emulated monitor: what the recording holds, and that recording it changes
// nothing the monitor keeps or shows.
#include "session/monitor_recorder.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "session/read_only_bus.h"
#include "sim/emulated_bus.h"
#include "sim/monitor_state.h"

namespace lf {
namespace {

using sim::MonitorMode;

// Everything the monitor keeps or shows, volatile state included.
struct ObservedState {
  // This is the kept state in its encoded byte form, so comparing it covers every kept field at
  // once.
  std::vector<std::uint8_t> kept;
  sim::MonitorSettings settings;
  std::uint32_t s54 = 0;
  std::uint32_t s53 = 0;
  std::uint32_t s45 = 0;
  std::uint32_t identifyMark = 0;
  bool blockModeFinished = false;
  sim::VersionWords version;
  MonitorMode mode = MonitorMode::kNormal;
  bool present = false;
  // Defaulted equality compares every member, so a single comparison of two Observe results checks
  // everything the monitor keeps or shows.
  friend bool operator==(const ObservedState&, const ObservedState&) = default;
};

// The brace initializers follow the member declaration order of ObservedState. Adding a member
// means adding its read here in the same position.
ObservedState Observe(sim::EmulatedMonitor& monitor) {
  return {sim::EncodeMonitorState(monitor.KeptState()),
          monitor.Settings(),
          monitor.Setting54(),
          monitor.Setting53(),
          monitor.Setting45(),
          monitor.IdentifyMark(),
          monitor.BlockModeFinished(),
          monitor.RunningVersion(),
          monitor.Mode(),
          monitor.IsPresent()};
}

// Install adds the monitor and installs the bus globally, because RecordMonitor takes no bus and
// finds the monitor through the installed one. The destructor uninstalls the bus before the bus_
// member is destroyed.
class MonitorRecorderTest : public ::testing::Test {
 protected:
  void Install(const sim::MonitorConfig& config) {
    monitor_ = bus_.AddMonitor(config);
    hid::InstallHidBus(&bus_);
  }
  ~MonitorRecorderTest() override { hid::InstallHidBus(nullptr); }

  // The helper uses EXPECT rather than ASSERT because gtest assertions can only abort functions
  // that return void. On failure the test carries on with an empty recording.
  Recording RecordOrFail(const RecordRequest& request = {}) {
    Recording recording;
    std::string error;
    EXPECT_EQ(RecordMonitor(request, &recording, &error), kResultOk) << error;
    return recording;
  }

  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;
};

// Every recorded field gets a distinctive value, so each expected read below can only match if it
// really came from the monitor.
sim::MonitorConfig ChangedConfig() {
  sim::MonitorConfig config;
  config.serial = "SN123456";
  config.model = "KT999Z";
  config.version = {10100, 10200, 10300};
  config.settingB8 = 0;
  config.setting45 = 1;
  config.blockSize = 2048;
  config.blockCount = 17;
  return config;
}

TEST_F(MonitorRecorderTest, RecordsTheReadsAndChangesNothing) {
  Install(ChangedConfig());
  monitor_->SetStatusWord(0);
  const ObservedState before = Observe(*monitor_);

  // The request is positional: device path, anonymize flag, tool name. An empty path lets the
  // recorder find the monitor itself, as the refusal test shows.
  const Recording recording = RecordOrFail({"", false, "lumaflash-hid 9.9"});

  // This compares volatile state such as the mode and identify mark too, which a check of the
  // journal's writes alone would miss.
  EXPECT_EQ(Observe(*monitor_), before);
  for (const sim::JournalEntry& entry : monitor_->Journal()) {
    // The only writes that reach the monitor select a record of the block channel.
    if (entry.direction == sim::Direction::kSet) {
      EXPECT_EQ(entry.usage, sim::usage::kBlockHeader) << "exchange " << entry.exchange;
    }
  }
  ASSERT_EQ(recording.interfaces.size(), 1u);
  const RecordedInterface& normal = recording.interfaces[0];
  EXPECT_EQ(normal.mode, "normal");
  // The descriptor is checked against the emulator's normal-mode layout, so the recorded bytes
  // must be exactly what the device reports.
  EXPECT_EQ(normal.reportDescriptor, monitor_->LayoutOf(MonitorMode::kNormal).Descriptor());
  EXPECT_EQ(normal.serialString, "SN123456");
  EXPECT_EQ(recording.tool, "lumaflash-hid 9.9");
  struct Expected {
    const char* read;
    nlohmann::ordered_json value;
  };
  // The version is read as two records: a and b together, then c. The block info pairs the
  // configured 2048-byte size with 17 blocks.
  const Expected expected[] = {
      {"identity", {{"serial", "SN123456"}, {"model", "KT999Z"}}},
      {"version_ab", {{"a", 10100}, {"b", 10200}}},
      {"version_c", 10300},
      {"setting_b8", 0},
      {"setting_45", 1},
      {"block_info", {{"block_size", 2048}, {"max_blocks", 17}}},
  };
  for (const Expected& want : expected) {
    const RecordedRead* read = normal.Read(want.read);
    ASSERT_NE(read, nullptr) << want.read;
    EXPECT_EQ(read->result, kResultOk) << want.read;
    EXPECT_EQ(read->value, want.value) << want.read;
    // Every named read must keep at least one raw exchange, not just its decoded value.
    EXPECT_FALSE(read->exchanges.empty()) << want.read;
  }
  // Each exchange as it went: the identity's answer carries the serial after the report ID.
  const RecordedExchange& identity = normal.Read("identity")->exchanges.back();
  // The size must be more than 9, so that bytes 1 through 8 can hold all eight serial characters.
  ASSERT_GT(identity.answered.size(), 9u);
  EXPECT_EQ(identity.answered[0], identity.reportId);
  EXPECT_EQ(std::string(identity.answered.begin() + 1, identity.answered.begin() + 9), "SN123456");
}

TEST_F(MonitorRecorderTest, RecordsTheUpdateModeInterfaceOfAMonitorInItsLoader) {
  Install(ChangedConfig());
  // A monitor left in its loader by an interrupted update.
  sim::MonitorState state = monitor_->KeptState();
  // Only the mode changes in the kept state. RestoreState returns false if the emulator refuses
  // the state, and the assertion stops the test there.
  state.mode = MonitorMode::kUpdate;
  ASSERT_TRUE(monitor_->RestoreState(state));
  const ObservedState before = Observe(*monitor_);

  const Recording recording = RecordOrFail();

  // Recording in update mode must also leave the monitor in its loader, unchanged.
  EXPECT_EQ(Observe(*monitor_), before);
  ASSERT_EQ(recording.interfaces.size(), 1u);
  EXPECT_EQ(recording.interfaces[0].mode, "update");
  EXPECT_EQ(recording.interfaces[0].productId, 6);
  EXPECT_NE(recording.interfaces[0].Read("status"), nullptr);
  // The status read is recorded in update mode, but the block info read is not.
  EXPECT_EQ(recording.interfaces[0].Read("block_info"), nullptr);
}

TEST_F(MonitorRecorderTest, AnonymizedRecordingHoldsTheSerialNowhere) {
  Install(ChangedConfig());
  const Recording recording = RecordOrFail({"", true, ""});
  const std::string text = EncodeRecording(recording);
  EXPECT_TRUE(recording.anonymized);
  EXPECT_EQ(text.find("SN123456"), std::string::npos);
  // The serial must also be absent as hex bytes, since raw exchanges are stored in hex.
  EXPECT_EQ(text.find(BytesToHex({'S', 'N', '1', '2', '3', '4', '5', '6'})), std::string::npos);
  // The replacement has the same length as the serial: eight X characters for eight digits.
  EXPECT_EQ(recording.interfaces[0].Read("identity")->value["serial"], "XXXXXXXX");
  EXPECT_EQ(recording.interfaces[0].serialString, "XXXXXXXX");
}

// The bus holds only a device from another maker. An empty path finds no monitor and gives
// kErrNotFound. A path that does not exist gives kErrCannotOpen, and the error text names that
// path.
TEST_F(MonitorRecorderTest, RefusesABusWithoutMakerMonitorsAndAnUnknownDevice) {
  bus_.AddNonMakerDevice();
  hid::InstallHidBus(&bus_);
  Recording recording;
  std::string error;
  EXPECT_EQ(RecordMonitor({}, &recording, &error), kErrNotFound);
  EXPECT_EQ(RecordMonitor({"/no/such/device", false, ""}, &recording, &error), kErrCannotOpen);
  EXPECT_NE(error.find("/no/such/device"), std::string::npos);
}

TEST_F(MonitorRecorderTest, ReadOnlyConnectionKeepsEveryChangingWriteFromTheMonitor) {
  Install({});
  std::vector<RecordedExchange> log;
  // ReadOnlyBus wraps the emulated bus and appends every exchange to log. It passes on only the
  // header writes shown below and refuses the rest.
  ReadOnlyBus bus(bus_, &log);
  std::unique_ptr<hid::HidTransport> transport = bus.Open(bus.ListInterfaces().front());
  ASSERT_NE(transport, nullptr);
  const sim::ReportLayout& layout = monitor_->LayoutOf(MonitorMode::kNormal);
  // Report IDs come from the normal-mode layout rather than fixed numbers, so the cases follow
  // whatever layout the emulator uses.
  const auto reportOf = [&](std::uint16_t page, std::uint16_t usage) {
    return layout.Find(page, usage)->reportId;
  };
  const std::uint8_t header = reportOf(sim::usage::kPageTransfer, sim::usage::kBlockHeader);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> report;
    bool passes;
  };
  // A header naming the version record or block 0 passes. A header naming block 1, a header too
  // short to carry a block number, and the update-mode request and setting writes are refused.
  const Case cases[] = {
      {"version record", {header, 'V', 'E', 'R', '0', '0', '0', 2, 0, 0, 0}, true},
      {"firmware block 0", {header, 'A', 'I', 'C', '6', '5', '3', 0, 0, 0, 0}, true},
      {"firmware block 1", {header, 'A', 'I', 'C', '6', '5', '3', 1, 0, 0, 0}, false},
      {"short header", {header, 'V', 'E', 'R'}, false},
      {"update-mode request",
       {reportOf(sim::usage::kPageTransfer, sim::usage::kUpdateRequest), 0, 0, 0, 0},
       false},
      {"setting B8",
       {reportOf(sim::usage::kPageIdentity, sim::usage::kSettingB8), 0, 0, 0, 0},
       false},
  };
  for (const Case& c : cases) {
    monitor_->ClearJournal();
    log.clear();
    const hid::TransferResult result = transport->SetFeature(c.report);
    EXPECT_EQ(result == hid::TransferResult::kOk, c.passes) << c.what;
    // A write that passes reaches the monitor's journal exactly once. A refused write never
    // reaches it.
    EXPECT_EQ(monitor_->Journal().size(), c.passes ? 1u : 0u) << c.what;
    // Every attempt is logged once, whether it passed or not, with its result as "ok" or
    // "refused".
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_EQ(log[0].result, c.passes ? "ok" : "refused") << c.what;
  }
  // The setting stays at the configuration default after the refused write.
  EXPECT_EQ(monitor_->Settings().b8, sim::MonitorConfig{}.settingB8);
}

}  // namespace
}  // namespace lf
