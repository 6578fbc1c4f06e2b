// The twin of a recorded monitor: the emulated monitor takes the recording's descriptors,
// finds every control by usage whatever its report ID and size, and an update completes on
// it; a recording that lacks a usage the protocol needs is refused naming it.
#include "session/twin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "session/monitor_recorder.h"
#include "sim/report_layout.h"
#include "tests/tools_update/virtual_monitor_setup.h"
#include "tests/twin/foreign_recording.h"
#include "tools/lumaflash-update/update_road.h"

namespace lf {
namespace {

namespace fs = std::filesystem;
using testing::ForeignControl;
using testing::ForeignLoaderControls;
using testing::ForeignNormalControls;
using testing::ForeignRecording;

// The check is an EXPECT rather than an ASSERT, so a refused recording still returns the default
// config and the calling test goes on to report its own mismatches.
sim::MonitorConfig TwinOrFail(const Recording& recording) {
  sim::MonitorConfig config;
  std::string error;
  EXPECT_TRUE(BuildTwinConfig(recording, &config, &error)) << error;
  return config;
}

// For both modes the layout must lack nothing, give back the recorded descriptor byte for byte,
// and place each declared control under the report ID the recording gave it.
TEST(TwinTest, FindsEveryControlWhereTheRecordedDescriptorPutsIt) {
  const sim::MonitorConfig config = TwinOrFail(ForeignRecording());
  const struct {
    sim::MonitorMode mode;
    std::vector<ForeignControl> declared;
  } modes[] = {{sim::MonitorMode::kNormal, ForeignNormalControls()},
               {sim::MonitorMode::kUpdate, ForeignLoaderControls()}};
  for (const auto& mode : modes) {
    const sim::ReportLayout layout = sim::LayoutFor(config, mode.mode);
    EXPECT_TRUE(layout.Missing().empty());
    EXPECT_EQ(layout.Descriptor(), testing::ForeignDescriptor(mode.declared));
    for (const ForeignControl& control : mode.declared) {
      // The lookup is by page and usage alone, so the test sees whether the layout found each
      // control whatever report ID it sits under.
      const sim::ControlPlacement* placement = layout.Find(control.page, control.usage);
      ASSERT_NE(placement, nullptr) << std::hex << control.usage;
      EXPECT_EQ(placement->reportId, control.reportId) << std::hex << control.usage;
      // Every control in the foreign descriptor has a report ID of its own, so each one starts its
      // report.
      EXPECT_EQ(placement->offset, 0u);
      // Integer bits divided by 8, times the count: identity 8 bits × 40 gives 40 bytes, status 16
      // × 1 gives 2, the block window 8 × 128 gives 128.
      EXPECT_EQ(placement->control.byteLength, control.bits / 8u * control.count)
          << std::hex << control.usage;
    }
  }
}

TEST(TwinTest, TakesIdentityVersionSettingsAndCapacityFromTheRecording) {
  const sim::MonitorConfig config = TwinOrFail(ForeignRecording());
  EXPECT_EQ(config.serial, "FR000042");
  EXPECT_EQ(config.model, "KT304A");
  EXPECT_EQ(config.identityLength, 40u);
  EXPECT_EQ(config.normalVersionNumber, 0x0105);
  EXPECT_EQ(config.version, (sim::VersionWords{10002, 10001, 10003}));
  EXPECT_EQ(config.settingB8, 0u);
  EXPECT_EQ(config.setting45, 1u);
  EXPECT_EQ(config.blockSize, 512);
  EXPECT_EQ(config.blockCount, 1024);
  EXPECT_TRUE(config.handshake);
  EXPECT_TRUE(config.blockChannel);
}

TEST(TwinTest, RefusesARecordingThatLacksAUsageTheProtocolNeeds) {
  // The list is taken by value, so each case trims its own copy. Every entry with that usage is
  // removed whatever its page.
  const auto without = [](std::vector<ForeignControl> controls, std::uint16_t usage) {
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                  [usage](const ForeignControl& c) { return c.usage == usage; }),
                   controls.end());
    return controls;
  };
  const struct {
    const char* what;
    Recording recording;
    const char* named;
  } cases[] = {
      {"no identity", ForeignRecording(without(ForeignNormalControls(), 0x35)),
       "normal-mode interface lacks 0xFF00:0x35"},
      {"no block window", ForeignRecording(without(ForeignNormalControls(), 0xC4)),
       "normal-mode interface lacks 0xFF02:0xC4"},
      {"no settings array", ForeignRecording(without(ForeignNormalControls(), 0x22)),
       "normal-mode interface lacks 0xFF03:0x22"},
      {"no chunk",
       ForeignRecording(ForeignNormalControls(), without(ForeignLoaderControls(), 0xF2)),
       "update-mode interface lacks 0xFF02:0xF2"},
  };
  for (const auto& c : cases) {
    sim::MonitorConfig config;
    std::string error;
    // Config and error are made afresh for each case, so one case's message cannot satisfy the
    // next case's search.
    EXPECT_FALSE(BuildTwinConfig(c.recording, &config, &error)) << c.what;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
  }
  Recording onlyLoader = ForeignRecording();
  // Dropping the first interface leaves only the update-mode one.
  onlyLoader.interfaces.erase(onlyLoader.interfaces.begin());
  sim::MonitorConfig config;
  std::string error;
  EXPECT_FALSE(BuildTwinConfig(onlyLoader, &config, &error));
  EXPECT_NE(error.find("no normal-mode interface"), std::string::npos) << error;
  Recording broken = ForeignRecording();
  broken.interfaces[0].reportDescriptor.pop_back();  // the collection never ends
  EXPECT_FALSE(BuildTwinConfig(broken, &config, &error));
  EXPECT_NE(error.find("is refused"), std::string::npos) << error;
}

// The words the sample update file gives a monitor of version 10002.10001.10003.
constexpr sim::VersionWords kSampleResult{10010, 10001, 10010};

class TwinUpdateTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in the string it is given, so the pattern must be a writable
  // buffer; the folder it made becomes the test's folder.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-twin-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Removal errors go into a code that is never read, so teardown does not throw over a folder
    // it cannot delete.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  ResultCode RunUpdate(update_tool::VirtualMonitorSetup& setup) {
    const std::string program = (folder_ / "lumaflash-update").string();
    update_tool::UpdateRoad road(LF_SAMPLE_PNU, setup,
                                 [program]() -> std::optional<std::string> { return program; });
    return road.Run();
  }
  fs::path folder_;
};

TEST_F(TwinUpdateTest, UpdateCompletesOnTheTwinOfAMonitorLaidOutUnlikeOurs) {
  const sim::MonitorConfig config = TwinOrFail(ForeignRecording());
  update_tool::VirtualMonitorSetup setup(config);

  EXPECT_EQ(RunUpdate(setup), kResultOk);

  EXPECT_EQ(setup.monitor().RunningVersion(), kSampleResult);
  EXPECT_EQ(setup.monitor().Settings().b8, 0u);  // put back as it was
  // The host reached the controls through the recorded report IDs.
  bool requestSeen = false;
  for (const sim::JournalEntry& entry : setup.monitor().Journal()) {
    // In the foreign normal layout, report ID 0x71 carries the update-mode request, which the
    // emulated monitor's own layout does not put there.
    requestSeen =
        requestSeen || (entry.reportId == 0x71 && entry.direction == sim::Direction::kSet);
  }
  EXPECT_TRUE(requestSeen);
}

// A twin recorded again gives back what it was made from.
TEST_F(TwinUpdateTest, RecordingOfATwinGivesItsRecordingBack) {
  const Recording original = ForeignRecording();
  update_tool::VirtualMonitorSetup setup(TwinOrFail(original));
  Recording again;
  std::string error;
  ASSERT_EQ(RecordMonitor({}, &again, &error), kResultOk) << error;
  ASSERT_EQ(again.interfaces.size(), 1u);
  EXPECT_EQ(again.interfaces[0].reportDescriptor, original.interfaces[0].reportDescriptor);
  // setting_54, setting_53 and setting_22 are not in this list, so those reads are not compared.
  for (const char* read :
       {"identity", "version_ab", "version_c", "setting_b8", "setting_45", "block_info"}) {
    // Read gives a pointer; asserting it first keeps the next line from dereferencing a null one.
    ASSERT_NE(again.interfaces[0].Read(read), nullptr) << read;
    EXPECT_EQ(again.interfaces[0].Read(read)->value, original.interfaces[0].Read(read)->value)
        << read;
  }
}

}  // namespace
}  // namespace lf
