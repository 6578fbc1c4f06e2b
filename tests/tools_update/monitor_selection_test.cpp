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

}  // namespace
}  // namespace lf::update_tool
