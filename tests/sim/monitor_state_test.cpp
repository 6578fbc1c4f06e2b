// What the emulated monitor keeps across program runs: the state it hands out is taken
// back by a new monitor (version, settings, flash, the mode it runs in), the encoding
// refuses anything it did not write, and the state listener hears of every change the
// host could have seen before the host hears the answer.
#include "sim/monitor_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "sim/emulated_monitor.h"
#include "sim/test_firmware.h"
#include "tests/sim/raw_port.h"

namespace lf::sim {
namespace {

using hid::TransferResult;
using namespace usage;

// Sub-image 1 as the host writes it: the header of block 0, then its 128-byte windows.
void WriteBlock0(RawPort& port, const std::vector<std::uint8_t>& image) {
  // Sends one header and then as many windows as the image needs. copy_n takes what is left of the
  // image, at most one window, and the rest of the last window stays zero.
  ASSERT_EQ(port.SetBlockHeader("AIC653", 0), TransferResult::kOk);
  for (std::size_t at = 0; at < image.size(); at += kBlockWindowLength) {
    std::vector<std::uint8_t> window(kBlockWindowLength, 0);
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(kBlockWindowLength, image.size() - at), window.begin());
    ASSERT_EQ(port.SetArray(kPageTransfer, kBlockWindow, window), TransferResult::kOk);
  }
}

// Builds a kept state from a fresh monitor: a 600-byte test image goes to block 0, setting 54 is
// switched off and B8 is set to 0. The virtual clock covers only this function, so it is gone
// before the caller sets up its own.
MonitorState UpdatedState() {
  ScopedVirtualClock clock;
  auto monitor = EmulatedMonitor::Create({});
  RawPort port(monitor, MonitorMode::kNormal);
  WriteBlock0(port, BuildTestFirmware({20001, 0, 20003}, 600));
  EXPECT_EQ(port.SetValue(kPageStatus, kSetting54, 0), TransferResult::kOk);
  EXPECT_EQ(port.SetValue(kPageIdentity, kSettingB8, 0), TransferResult::kOk);
  return monitor->KeptState();
}

TEST(MonitorStateTest, ANewMonitorTakesBackWhatAnotherKept) {
  const MonitorState kept = UpdatedState();
  // Five 128-byte windows, the last padded with zeros; the erased tail is left out.
  EXPECT_EQ(kept.blockFlash.size(), 640u);
  std::string error;
  MonitorState decoded;
  // Encoding and then decoding must give back a state equal to the one kept.
  ASSERT_TRUE(DecodeMonitorState(EncodeMonitorState(kept), &decoded, &error)) << error;
  EXPECT_EQ(decoded, kept);

  ScopedVirtualClock clock;
  // The restored monitor runs the image's first and third words, while the middle word 0 leaves
  // the factory word 10001. Keeping its state again gives back exactly what was restored.
  auto monitor = EmulatedMonitor::Create({});
  ASSERT_TRUE(monitor->RestoreState(decoded));
  EXPECT_EQ(monitor->RunningVersion(), (VersionWords{20001, 10001, 20003}));
  EXPECT_EQ(monitor->Setting54(), 0u);
  EXPECT_EQ(monitor->Settings().b8, 0u);
  EXPECT_EQ(monitor->KeptState(), kept);
}

// The kept mode turns to update as soon as the request is answered, before the monitor has left
// the bus. A second monitor restoring that state comes up present in update mode at once, and its
// loader answers the update marker with 1.
TEST(MonitorStateTest, AMonitorKeptInItsLoaderComesBackAsItsLoader) {
  ScopedVirtualClock clock;
  auto first = EmulatedMonitor::Create({});
  RawPort normal(first, MonitorMode::kNormal);
  ASSERT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
  // The switch has only begun: the monitor will run its loader whatever the host does.
  EXPECT_EQ(first->KeptState().mode, MonitorMode::kUpdate);

  auto second = EmulatedMonitor::Create({});
  ASSERT_TRUE(second->RestoreState(first->KeptState()));
  EXPECT_TRUE(second->IsPresent());
  EXPECT_EQ(second->Mode(), MonitorMode::kUpdate);
  RawPort loader(second, MonitorMode::kUpdate);
  ASSERT_TRUE(loader.connected());
  EXPECT_EQ(loader.Value(kPageTransfer, kUpdateMarker), 1u);
}

// Two 512-byte blocks give 1024 bytes of flash, so 1025 bytes are refused. B8 stays at its
// configured value, so nothing in the state is applied. Flash that fits, paired with loader flash
// one byte over loaderFlashBytes, is refused too, and the block flash is still all 0xFF.
TEST(MonitorStateTest, FlashLargerThanTheMonitorsIsRefusedAndChangesNothing) {
  MonitorConfig config;
  config.blockSize = 512;
  config.blockCount = 2;
  MonitorState state;
  state.blockFlash.assign(1025, 0x11);
  state.settings.b8 = 7;
  ScopedVirtualClock clock;
  auto monitor = EmulatedMonitor::Create(config);
  EXPECT_FALSE(monitor->RestoreState(state));
  EXPECT_EQ(monitor->Settings().b8, config.settingB8);
  state.blockFlash.resize(1024);
  state.loaderFlash[1].assign(config.loaderFlashBytes + 1, 0x22);
  EXPECT_FALSE(monitor->RestoreState(state));
  EXPECT_TRUE(monitor->BlockFlash() == std::vector<std::uint8_t>(1024, 0xFF));
}

// Each corruption starts from a good encoding. The first byte belongs to the magic, and byte 14 is
// the mode. The output is preset to b8 = 99 to detect any write into it, and the error text must
// contain the reason given for the case.
TEST(MonitorStateTest, DecodingRefusesWhatItDidNotWrite) {
  const std::vector<std::uint8_t> good = EncodeMonitorState(UpdatedState());
  std::vector<std::uint8_t> wrongMagic = good;
  wrongMagic[0] ^= 1;
  std::vector<std::uint8_t> unknownMode = good;
  unknownMode[14] = 2;  // after the magic and the three words
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an emulated monitor's state"},
      {"another file", wrongMagic, "not an emulated monitor's state"},
      {"cut in the settings", std::vector(good.begin(), good.begin() + 20), "cut short"},
      {"cut in the flash", std::vector(good.begin(), good.end() - 9), "cut short"},
      {"trailing bytes", trailing, "past its end"},
      {"unknown mode", unknownMode, "unknown mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorState state;
    state.settings.b8 = 99;
    std::string error;
    EXPECT_FALSE(DecodeMonitorState(c.bytes, &state, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(state.settings.b8, 99u) << "a refused state leaves the output alone";
  }
}

// Plain exchanges, writes included, never call the listener. KeepStateIfWritten hands the state
// over only if something was written since the last hand-over. Mode switches hand it over on their
// own: when the request is answered, when the loader arrives 5000 ms later, and at a power cycle,
// which brings normal mode back.
TEST(MonitorStateTest, TheListenerHearsOfSwitchesAndOfWritesOnlyWhenAsked) {
  ScopedVirtualClock clock;
  MonitorConfig config;
  config.updateModeArriveMs = 5000;
  auto monitor = EmulatedMonitor::Create(config);
  std::vector<MonitorState> heard;
  monitor->SetStateListener([&](const MonitorState& state) { heard.push_back(state); });
  RawPort port(monitor, MonitorMode::kNormal);

  monitor->KeepStateIfWritten();
  EXPECT_TRUE(heard.empty()) << "nothing written yet";
  ASSERT_EQ(port.SetValue(kPageStatus, kSetting54, 0), TransferResult::kOk);
  ASSERT_EQ(port.SetValue(kPageStatus, kSetting53, 0), TransferResult::kOk);
  EXPECT_EQ(port.Value(kPageStatus, kSetting54), 0u);
  EXPECT_TRUE(heard.empty()) << "no exchange hands the state over";
  monitor->KeepStateIfWritten();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.back().settings.s53, 0u);
  monitor->KeepStateIfWritten();
  EXPECT_EQ(heard.size(), 1u) << "nothing new to keep";

  ASSERT_EQ(port.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back().mode, MonitorMode::kUpdate);
  // 6000 ms is past the 5000 ms arrival, so the third hand-over has happened by now.
  SleepMs(6000);
  ASSERT_EQ(heard.size(), 3u) << "the loader has arrived";
  EXPECT_EQ(heard.back().mode, MonitorMode::kUpdate);
  monitor->PowerCycle();
  EXPECT_EQ(heard.back().mode, MonitorMode::kNormal);
}

}  // namespace
}  // namespace lf::sim
