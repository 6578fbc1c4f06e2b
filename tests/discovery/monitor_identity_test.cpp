// Model name, serial number and version digits as the rest of the tool reads them, the
// selection entry of a monitor, the search by identity, the support check, and the caches
// of MonitorIdentity.
#include "discovery/monitor_identity.h"

#include "discovery/monitor_entry.h"
#include "tests/discovery/discovery_fixture.h"

namespace lf::testing {
namespace {

// Adds monitors one at a time and remembers the newest, so that monitor's journal can be
// inspected.
class MonitorIdentityTest : public DiscoveryTest {
 protected:
  // AddDevices appends, so the newest normal-class object sits at the last index. Earlier entries
  // stay in the list unless a test removes them.
  CHidWin* ConnectOne(const sim::MonitorConfig& config = {}) {
    monitor_ = bus_.AddMonitor(config);
    AddDevices(kClassNormal);
    return Device(kClassNormal, CountDevices(kClassNormal) - 1);
  }

  // Counts the newest monitor's journal entries with usage 0x35; the assertions below treat each
  // one as a single identity read.
  std::size_t IdentityReads() {
    std::size_t reads = 0;
    for (const sim::JournalEntry& entry : monitor_->Journal()) {
      reads += entry.usage == 0x35 ? 1 : 0;
    }
    return reads;
  }

  std::shared_ptr<sim::EmulatedMonitor> monitor_;
};

// Up to 16 characters are read back in full, 17 are refused with kErrBufferTooSmall, and an empty
// model reads as empty text. The buffer is filled with 'x' first, so a missing terminator would
// show.
TEST_F(MonitorIdentityTest, ModelNameUpTo16Characters) {
  struct Case {
    std::string model;
    ResultCode result;
  };
  for (const Case& c : {Case{"KT303A", kResultOk}, Case{"ABCDEFGHIJKLMNOP", kResultOk},
                        Case{"ABCDEFGHIJKLMNOPQ", kErrBufferTooSmall}, Case{"", kResultOk}}) {
    sim::MonitorConfig config;
    config.model = c.model;
    CHidWin* device = ConnectOne(config);
    ModelNameText model;
    model.fill('x');
    EXPECT_EQ(ReadModelName(&model, device), c.result) << c.model;
    if (c.result == kResultOk) {
      EXPECT_EQ(std::string(model.data()), c.model);
    }
    // Clearing the class between cases keeps the list to one monitor.
    RemoveDevices(kClassNormal);
  }
  // A null buffer is refused as invalid, and a null device as giving no response.
  EXPECT_EQ(ReadModelName(nullptr, ConnectOne()), kErrInvalid);
  ModelNameText model{};
  EXPECT_EQ(ReadModelName(&model, nullptr), kErrNoResponse);
}

// The serial takes eight bytes. NUL padding ends it at the first NUL, while space padding is kept,
// so "1234" reads as "1234    ".
TEST_F(MonitorIdentityTest, SerialNumberEndsAtItsFirstNul) {
  struct Case {
    std::string serial;
    char padding;
    std::string expected;
  };
  for (const Case& c : {Case{"12345678", ' ', "12345678"}, Case{"1234", '\0', "1234"},
                        Case{"1234", ' ', "1234    "}}) {
    sim::MonitorConfig config;
    config.serial = c.serial;
    config.identityPadding = c.padding;
    CHidWin* device = ConnectOne(config);
    SerialText serial;
    serial.fill('x');
    EXPECT_EQ(ReadSerialNumber(&serial, device), kResultOk);
    EXPECT_EQ(std::string(serial.data()), c.expected);
    RemoveDevices(kClassNormal);
  }
  EXPECT_EQ(ReadSerialNumber(nullptr, ConnectOne()), kErrInvalid);
}

// Each of the three version words becomes five zero-padded digits, for example {65535, 0, 7} gives
// 65535, 00000 and 00007. With blockChannel off, the third word is expected as 00000 instead of
// 10003.
TEST_F(MonitorIdentityTest, VersionDigitsWithAndWithoutWordC) {
  struct Case {
    bool blockChannel;
    sim::VersionWords version;
    std::string expected;
  };
  for (const Case& c : {Case{true, {10002, 10001, 10003}, "100021000110003"},
                        Case{false, {10002, 10001, 10003}, "100021000100000"},
                        Case{true, {65535, 0, 7}, "655350000000007"}}) {
    sim::MonitorConfig config;
    config.blockChannel = c.blockChannel;
    config.version = c.version;
    CHidWin* device = ConnectOne(config);
    VersionText digits;
    digits.fill('x');
    EXPECT_EQ(ReadVersionDigits(device, &digits), kResultOk);
    EXPECT_EQ(std::string(digits.data()), c.expected);
    RemoveDevices(kClassNormal);
  }
  CHidWin* device = ConnectOne();
  VersionText digits{};
  // With status word 0x100 set, the read is expected to fail with kErrNoResponse.
  monitor_->SetStatusWord(0x100);
  EXPECT_EQ(ReadVersionDigits(device, &digits), kErrNoResponse);
  EXPECT_EQ(ReadVersionDigits(device, nullptr), kErrInvalid);
}

// A model that extends "KT304A" with a suffix is accepted, an unknown one fails, and a model too
// long to read fails on the read. A monitor in update mode passes even with an unknown model.
TEST_F(MonitorIdentityTest, SupportedModelsAndMonitorsInUpdateMode) {
  struct Case {
    std::string model;
    ResultCode result;
  };
  for (const Case& c : {Case{"KT304A", kResultOk}, Case{"KT304A-X", kResultOk},
                        Case{"ZZ100", kErrFailed}, Case{"ABCDEFGHIJKLMNOPQ", kErrBufferTooSmall}}) {
    sim::MonitorConfig config;
    config.model = c.model;
    EXPECT_EQ(CheckMonitorSupported(ConnectOne(config)), c.result) << c.model;
    RemoveDevices(kClassNormal);
  }
  sim::MonitorConfig config;
  config.model = "ZZ100";
  config.updatePresentation = sim::UpdatePresentation::kProduct14;
  monitor_ = bus_.AddMonitor(config);
  SwitchToUpdateMode(*monitor_);
  ASSERT_EQ(AddDevices(kClassUpdateMode), 1u);
  // Clearing the journal leaves only the support check's exchanges to be counted.
  monitor_->ClearJournal();
  EXPECT_EQ(CheckMonitorSupported(Device(kClassUpdateMode, 0)), kResultOk);
  EXPECT_EQ(IdentityReads(), 0u) << "a loader is not asked for its model";
  EXPECT_EQ(CheckMonitorSupported(nullptr), kErrNoResponse);
}

TEST_F(MonitorIdentityTest, EntryOfTheSelectionList) {
  sim::MonitorConfig config;
  config.serial = "87654321";
  config.model = "KT305A";
  CHidWin* device = ConnectOne(config);
  MonitorEntry entry;
  ASSERT_TRUE(ReadMonitorEntry(device, &entry));
  EXPECT_EQ(entry.model, "KT305A");
  EXPECT_EQ(entry.serial, "87654321");

  // A 24-character model leaves no terminator in the bytes the entry reads, so the read succeeds
  // but both fields come out empty.
  config.model = "ABCDEFGHIJKLMNOPQRSTUVWX";  // fills bytes 8 to 31
  device = ConnectOne(config);
  MonitorEntry unterminated;
  EXPECT_TRUE(ReadMonitorEntry(device, &unterminated));
  EXPECT_EQ(unterminated.model, "");
  EXPECT_EQ(unterminated.serial, "");

  // The fault is set on the exchange after the last one logged, so this read's next exchange
  // fails.
  monitor_->SetFaults({.failExchange = monitor_->Journal().back().exchange + 1});
  MonitorEntry failed;
  EXPECT_FALSE(ReadMonitorEntry(device, &failed));
  EXPECT_FALSE(ReadMonitorEntry(nullptr, &failed));
}

// Model and serial must both match exactly. A changed digit, a shorter model or a trailing space
// finds nothing; the result is 1 when the monitor is found and 0 otherwise.
TEST_F(MonitorIdentityTest, MonitorIsFoundByModelAndSerialExactly) {
  sim::MonitorConfig config;
  config.serial = "11112222";
  config.model = "KT306A";
  bus_.AddMonitor();
  bus_.AddMonitor(config);
  EXPECT_EQ(FindMonitorByIdentity("KT306A", "11112222"), 1);
  EXPECT_EQ(FindMonitorByIdentity("KT306A", "11112223"), 0);
  EXPECT_EQ(FindMonitorByIdentity("KT306", "11112222"), 0);
  EXPECT_EQ(FindMonitorByIdentity("KT306A ", "11112222"), 0);
  EXPECT_EQ(CountDevices(kClassNormal), 2u) << "repeated searches add no duplicates";

  // A serial shorter than 8 characters, padded with NULs, is recorded up to its first NUL
  // (as the identity reads it) and must be found again by that text.
  sim::MonitorConfig shortSerial;
  shortSerial.serial = "1234";
  shortSerial.identityPadding = '\0';
  shortSerial.model = "KT307A";
  bus_.AddMonitor(shortSerial);
  EXPECT_EQ(FindMonitorByIdentity("KT307A", "1234"), 1);

  // This third monitor has the unreadable 24-character model, and an empty query still matches
  // nothing.
  config.model = "ABCDEFGHIJKLMNOPQRSTUVWX";
  bus_.AddMonitor(config);
  EXPECT_EQ(FindMonitorByIdentity("", ""), 0) << "an unreadable identity matches nothing";
}

// The bus hands a returning interface the path it had before (as Linux reuses hidraw
// numbers): the search must reach the monitor, not the object of the interface that left.
TEST_F(MonitorIdentityTest, MonitorBackUnderItsOldPathIsFound) {
  struct Case {
    const char* name;
    void (*leaveAndReturn)(sim::EmulatedMonitor&);
  };
  // Captureless lambdas convert to each case's function pointer.
  const Case cases[] = {
      {"power cycle", [](sim::EmulatedMonitor& m) { m.PowerCycle(); }},
      {"replug",
       [](sim::EmulatedMonitor& m) {
         m.Unplug();
         m.Plug();
       }},
  };
  // The default monitor reports model KT304A and serial 20260001.
  ConnectOne();
  for (const Case& c : cases) {
    ASSERT_EQ(FindMonitorByIdentity("KT304A", "20260001"), 1) << c.name;
    c.leaveAndReturn(*monitor_);
    EXPECT_EQ(FindMonitorByIdentity("KT304A", "20260001"), 1) << c.name;
    // The list keeps one connected object for the monitor, so the stale object under the reused
    // path is gone.
    EXPECT_EQ(CountDevices(kClassNormal), 1u) << c.name << ": the gone object is replaced";
    CHidWin* device = Device(kClassNormal, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsConnected()) << c.name;
  }
}

// A monitor presenting its loader as product 2 with version 40000 stays a normal-class
// device, so clearing the update-mode class leaves its object behind. After a power cycle
// and a second switch the loader comes back under that object's path.
TEST_F(MonitorIdentityTest, UpdateInterfaceLeftInTheListIsReplacedWhenItReturns) {
  sim::MonitorConfig config;
  config.updatePresentation = sim::UpdatePresentation::kProduct2Version40000;
  monitor_ = bus_.AddMonitor(config);
  SwitchToUpdateMode(*monitor_);
  ASSERT_EQ(CountUpdateModeDevices(), 1u);
  // Clearing the update-mode class leaves this loader's object in the normal class.
  RemoveDevices(kClassUpdateMode);
  ASSERT_EQ(CountDevices(kClassNormal), 1u);

  monitor_->PowerCycle();
  EXPECT_EQ(FindMonitorByIdentity("KT304A", "20260001"), 1);

  SwitchToUpdateMode(*monitor_);
  AddDevices(kClassNormal);
  // Walks the normal class until Device returns null. Exactly one object may carry the update-mode
  // path, and it must be the connected loader with kUpdateModeVersionNumber.
  const std::string updatePath = bus_.PathOf(*monitor_, sim::MonitorMode::kUpdate);
  std::size_t held = 0;
  for (std::size_t i = 0; Device(kClassNormal, i) != nullptr; ++i) {
    CHidWin* device = Device(kClassNormal, i);
    if (device->DevicePath() == updatePath) {
      ++held;
      EXPECT_TRUE(device->IsConnected()) << "the object of the returned loader interface";
      EXPECT_EQ(device->GetVersionNumber(), kUpdateModeVersionNumber);
    }
  }
  EXPECT_EQ(held, 1u);
}

// Two calls each for model and serial cost one identity read apiece, so each value is cached after
// its first read.
TEST_F(MonitorIdentityTest, IdentityCachesModelAndSerialAndRereadsVersionOnRequest) {
  CHidWin* device = ConnectOne();
  monitor_->ClearJournal();
  MonitorIdentity identity;
  identity.SetDevice(device);
  EXPECT_EQ(identity.GetModelName(), "KT304A");
  EXPECT_EQ(identity.GetModelName(), "KT304A");
  EXPECT_EQ(identity.GetSerialNumber(), "20260001");
  EXPECT_EQ(identity.GetSerialNumber(), "20260001");
  EXPECT_EQ(IdentityReads(), 2u) << "one read for the model, one for the serial";

  // With argument 0 nothing has been read and the text is empty, and 1 reads the digits. Once a
  // later read fails, the cached digits are returned, as they are for 2.
  EXPECT_EQ(identity.GetVersionDigits(0), "");
  EXPECT_EQ(identity.GetVersionDigits(1), "100021000110003");
  monitor_->SetStatusWord(0x100);
  EXPECT_EQ(identity.GetVersionDigits(1), "100021000110003") << "a failed read keeps the cache";
  EXPECT_EQ(identity.GetVersionDigits(2), "100021000110003");

  // A preset model replaces the cached one.
  identity.SetModelName("PRESET");
  EXPECT_EQ(identity.GetModelName(), "PRESET");

  // An identity without a device returns empty text for model, serial and version.
  MonitorIdentity none;
  EXPECT_EQ(none.GetModelName(), "");
  EXPECT_EQ(none.GetSerialNumber(), "");
  EXPECT_EQ(none.GetVersionDigits(1), "");
  // updateMode starts true, so the test sees the call write false.
  bool updateMode = true;
  EXPECT_EQ(identity.IsUpdateMode(&updateMode), kResultOk);
  EXPECT_FALSE(updateMode);
  EXPECT_TRUE(identity.HasHandshake());
  EXPECT_EQ(identity.RunHandshake(), kResultOk);
}

// A serial that is blank on the monitor, or recorded blank, is known all the same: it is
// not asked for again through a device object that a mode switch may since have deleted.
TEST_F(MonitorIdentityTest, EmptySerialOnceKnownIsNotReadAgain) {
  // A serial of eight NULs reads as empty, and that empty text is cached after one read.
  sim::MonitorConfig config;
  config.serial = std::string(8, '\0');
  CHidWin* device = ConnectOne(config);
  monitor_->ClearJournal();
  MonitorIdentity read;
  read.SetDevice(device);
  EXPECT_EQ(read.GetSerialNumber(), "");
  EXPECT_EQ(read.GetSerialNumber(), "");
  EXPECT_EQ(IdentityReads(), 1u);

  // A serial set to empty counts as known and is never read.
  monitor_->ClearJournal();
  MonitorIdentity preset;
  preset.SetDevice(device);
  preset.SetSerialNumber("");
  EXPECT_EQ(preset.GetSerialNumber(), "");
  EXPECT_EQ(IdentityReads(), 0u);

  // Asked with no device, the serial stays unread; after SetDevice one read happens, the only one
  // since the journal was cleared above.
  MonitorIdentity failed;
  EXPECT_EQ(failed.GetSerialNumber(), "");
  failed.SetDevice(device);
  EXPECT_EQ(failed.GetSerialNumber(), "") << "read now that there is a device";
  EXPECT_EQ(IdentityReads(), 1u) << "a failed read leaves the serial to be read";
}

}  // namespace
}  // namespace lf::testing
