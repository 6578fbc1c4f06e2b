// The exchange log of whole updates made in this process on emulated monitors, replayed as
// `lumaflash-update --replay` does: an update whose cable is pulled in the middle and the
// run that resumes it, logged into one file, replay with no difference; the same log with
// one byte the tool sends changed names that exchange. With LF_RECORDINGS_OUT set, the log
// is also copied there (how tests/recordings/pulled-cable.log is made).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "session/exchange_logging.h"
#include "tests/tools_update/virtual_monitor_setup.h"
#include "tools/lumaflash-update/replay_command.h"
#include "tools/lumaflash-update/update_road.h"

namespace {

namespace fs = std::filesystem;

// An exchange while sub-image 1 is still being written through the block channel.
constexpr std::uint64_t kCableExchange = 60;
constexpr lf::sim::VersionWords kSampleResult{10010, 10001, 10010};

class ExchangeLogRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-log-road-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  lf::ResultCode LoggedRun(lf::update_tool::VirtualMonitorSetup& setup) {
    std::string error;
    auto logging =
        lf::ExchangeLogging::Start(log(), "lumaflash-update", true, LF_SAMPLE_PNU, &error);
    EXPECT_NE(logging, nullptr) << error;
    const std::string program = (folder_ / "lumaflash-update").string();
    lf::update_tool::UpdateRoad road(LF_SAMPLE_PNU, setup,
                                     [program]() -> std::optional<std::string> { return program; });
    return road.Run();
  }

  int Replay(const fs::path& logFile) {
    lf::update_tool::UpdateOptions options;
    options.file = LF_SAMPLE_PNU;
    options.replayLog = logFile;
    return lf::update_tool::ReplayUpdate(options);
  }

  fs::path log() const { return folder_ / "pulled-cable.log"; }

  fs::path folder_;
};

TEST_F(ExchangeLogRoadTest, APulledCableAndItsResumeReplayWithNoDifference) {
  {
    lf::update_tool::VirtualMonitorSetup setup;
    setup.monitor().SetFaults({.disconnectAtExchange = kCableExchange});
    EXPECT_NE(LoggedRun(setup), lf::kResultOk);
    setup.monitor().Plug();
    EXPECT_EQ(LoggedRun(setup), lf::kResultOk);
    EXPECT_EQ(setup.monitor().RunningVersion(), kSampleResult);
  }
  EXPECT_EQ(Replay(log()), 0);

  // Every set of the resumed run's firmware block, one byte changed in turn, is named.
  std::ifstream in(log());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  int headers = 0;
  std::size_t changed = 0;
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < lines.size() && changed == 0; ++i) {
    auto line = nlohmann::json::parse(lines[i]);
    headers += line.contains("format") ? 1 : 0;
    if (headers == 2 && line.value("op", "") == "set") {
      std::string data = line["data"];
      data.back() = data.back() == '0' ? '1' : '0';
      line["data"] = data;
      lines[i] = line.dump();
      changed = i + 1;
      number = line["n"];
    }
  }
  ASSERT_NE(changed, 0u) << "the resumed run sets reports";
  const fs::path altered = folder_ / "altered.log";
  {
    std::ofstream out(altered);
    for (const std::string& line : lines) {
      out << line << "\n";
    }
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(Replay(altered), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("exchange " + std::to_string(number) + " differs from the log (line " +
                      std::to_string(changed)),
            std::string::npos)
      << said;

  if (const char* out = std::getenv("LF_RECORDINGS_OUT")) {
    fs::copy_file(log(), fs::path(out) / "pulled-cable.log", fs::copy_options::overwrite_existing);
  }
}

}  // namespace
