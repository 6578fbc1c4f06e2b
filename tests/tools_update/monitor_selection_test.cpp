// Which monitor the updater takes when an interrupted update left its monitor in the loader.
#include "tools/lumaflash-update/monitor_selection.h"

#include <gtest/gtest.h>

#include "discovery/device_class.h"
#include "tests/discovery/discovery_fixture.h"

namespace lf::update_tool {
namespace {

using MonitorSelectionTest = lf::testing::DiscoveryTest;

// A loader shown as the normal product with version number 40000 is the monitor to resume,
// not the other monitor in normal operation that happens to be listed first: the update
// would send that one into its loader.
TEST_F(MonitorSelectionTest, LoaderShownAsNormalProductIsTakenOverAnotherMonitor) {
  sim::MonitorConfig healthy;
  healthy.serial = "20260009";
  auto other = bus_.AddMonitor(healthy);
  sim::MonitorConfig interrupted;
  interrupted.updatePresentation = sim::UpdatePresentation::kProduct2Version40000;
  auto monitor = bus_.AddMonitor(interrupted);
  SwitchToUpdateMode(*monitor);

  MonitorIdentity identity;
  identity.SetKind(MonitorIdentity::kKindUpdateMode);
  ASSERT_EQ(SelectMonitor(identity).code, kResultOk);
  ASSERT_NE(identity.device(), nullptr);
  EXPECT_EQ(identity.device()->GetVersionNumber(), kUpdateModeVersionNumber);
  EXPECT_EQ(other->Mode(), sim::MonitorMode::kNormal);
}

// The recorded monitor's cable drops just as the update-mode devices are counted: the count
// refreshes the list, which deletes the monitor's object. The selection must not hand out
// that object (the road would use freed memory); the monitor is simply not found.
TEST_F(MonitorSelectionTest, KnownMonitorThatDropsDuringTheCountIsNotHandedOut) {
  auto monitor = bus_.AddMonitor();
  // Exchange 1 reads the identity; exchange 2 is the list refresh's connection probe.
  monitor->SetFaults({.disconnectAtExchange = 2});

  MonitorIdentity identity;
  identity.SetModelName(monitor->Config().model);
  identity.SetSerialNumber(monitor->Config().serial);
  EXPECT_EQ(SelectMonitor(identity).code, kErrMonitorNotFound);
  EXPECT_EQ(identity.device(), nullptr);

  const std::vector<sim::JournalEntry> journal = monitor->Journal();
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[1].reportId, 0) << "the drop must strike the refresh's probe";
  EXPECT_FALSE(monitor->IsPresent());
}

// The same monitor back after its drop is found again, as a new object.
TEST_F(MonitorSelectionTest, KnownMonitorBackAfterItsDropIsFoundAgain) {
  auto monitor = bus_.AddMonitor();
  monitor->SetFaults({.disconnectAtExchange = 2});
  MonitorIdentity identity;
  identity.SetModelName(monitor->Config().model);
  identity.SetSerialNumber(monitor->Config().serial);
  ASSERT_EQ(SelectMonitor(identity).code, kErrMonitorNotFound);
  monitor->Plug();
  ASSERT_EQ(SelectMonitor(identity).code, kResultOk);
  ASSERT_NE(identity.device(), nullptr);
  EXPECT_TRUE(identity.device()->IsConnected());
}

}  // namespace
}  // namespace lf::update_tool
