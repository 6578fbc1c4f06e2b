// The replay bus against a small hand-made run: the same requests get the logged answers,
// and the first request that differs is named with its exchange number, line and phase;
// a request past the end and an exchange never asked for are differences too. Also the
// refusal of an update file the log was not made with.
#include "session/replay_bus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "session/replay_session.h"

namespace {

namespace fs = std::filesystem;
using lf::LoggedStep;
using lf::hid::TransferResult;

lf::LoggedRun SmallRun() {
  lf::LoggedRun run;
  LoggedStep list;
  list.line = 2;
  list.paths = {"hid-a"};
  LoggedStep open;
  open.kind = LoggedStep::Kind::kOpen;
  open.line = 3;
  open.opened = true;
  open.interface.handle = 1;
  open.interface.path = "hid-a";
  open.interface.attributes.productId = 2;
  open.interface.descriptor = {0x06, 0x00, 0xFF};
  LoggedStep get;
  get.kind = LoggedStep::Kind::kGet;
  get.line = 4;
  get.number = 1;
  get.phase = "preparing";
  // The logged answer to the get is 5, 9, 8, 7. Its first byte is the report ID.
  get.exchange = {.handle = 1, .set = false, .reportId = 5, .length = 4, .data = {5, 9, 8, 7}};
  LoggedStep set;
  set.kind = LoggedStep::Kind::kSet;
  set.line = 5;
  set.number = 2;
  set.phase = "writing-block";
  set.exchange = {.handle = 1, .set = true, .reportId = 6, .length = 3, .data = {6, 1, 2}};
  run.steps = {list, open, get, set};
  return run;
}

// What the tool under replay asks, step by step.
struct Requests {
  // The defaults repeat the log exactly. The buffer's first byte picks the report, and its length
  // must equal the logged length of 4.
  std::vector<std::uint8_t> getBuffer = {5, 0, 0, 0};
  std::vector<std::uint8_t> sent = {6, 1, 2};
  std::string path = "hid-a";
  bool extraList = false;
  bool stopBeforeSet = false;
};

// This runs one replay the way a tool would: list, open, get, set, optionally list again, then
// end. It returns the first difference, or none.
std::optional<lf::ReplayDifference> Replay(const Requests& asked,
                                           std::vector<std::uint8_t>* answer = nullptr) {
  const lf::LoggedRun run = SmallRun();
  lf::ReplayBus bus(run);
  EXPECT_EQ(bus.ListInterfaces(), std::vector<std::string>{"hid-a"});
  auto transport = bus.Open(asked.path);
  // A refused open returns null, so no exchanges follow and the difference stays at the open.
  if (transport != nullptr) {
    std::vector<std::uint8_t> report = asked.getBuffer;
    std::size_t received = 0;
    transport->GetFeature(report, &received);
    if (answer != nullptr) {
      // Only the received bytes are kept. They are compared with the logged answer in the first
      // test.
      answer->assign(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(received));
    }
    if (!asked.stopBeforeSet) {
      transport->SetFeature(asked.sent);
    }
  }
  if (asked.extraList) {
    bus.ListInterfaces();
  }
  // ExpectEnd marks the tool as finished, so a logged step never asked for becomes a difference.
  bus.ExpectEnd();
  return bus.Difference();
}

TEST(ReplayBusTest, TheLoggedRequestsGetTheLoggedAnswers) {
  std::vector<std::uint8_t> answer;
  EXPECT_FALSE(Replay(Requests{}, &answer).has_value());
  EXPECT_EQ(answer, (std::vector<std::uint8_t>{5, 9, 8, 7}));
}

TEST(ReplayBusTest, TheFirstDifferenceIsNamed) {
  const struct {
    const char* what;
    Requests asked;
    std::uint64_t exchange;
    int line;
    const char* phase;
    const char* logged;
    const char* sent;
  } cases[] = {
      {"other bytes sent",
       {.sent = {6, 1, 3}},
       2,
       5,
       "writing-block",
       "set report 0x06 on interface 1: 060102",
       "set report 0x06 on interface 1: 060103"},
      {"a get with another buffer",
       {.getBuffer = {5, 0, 0}},
       1,
       4,
       "preparing",
       "get report 0x05 on interface 1, 4-byte buffer",
       "get report 0x05 on interface 1, 3-byte buffer"},
      {"another report read",
       {.getBuffer = {7, 0, 0, 0}},
       1,
       4,
       "preparing",
       "get report 0x05 on interface 1, 4-byte buffer",
       "get report 0x07 on interface 1, 4-byte buffer"},
      {"another interface opened", {.path = "hid-b"}, 1, 3, "none", "open hid-a", "open hid-b"},
      {"a request past the end",
       {.extraList = true},
       3,
       0,
       "writing-block",
       "the end of the log",
       "list the interfaces"},
      {"an exchange never made",
       {.stopBeforeSet = true},
       2,
       5,
       "writing-block",
       "set report 0x06 on interface 1: 060102",
       "nothing more (the update had ended)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto difference = Replay(c.asked);
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->exchange, c.exchange);
    EXPECT_EQ(difference->line, c.line);
    EXPECT_EQ(difference->phase, c.phase);
    EXPECT_EQ(difference->logged, c.logged);
    EXPECT_EQ(difference->sent, c.sent);
  }
}

// After the first mismatch, every later call reports the monitor as not connected, and listing
// finds nothing.
TEST(ReplayBusTest, AfterADifferenceTheMonitorIsGone) {
  const lf::LoggedRun run = SmallRun();
  lf::ReplayBus bus(run);
  bus.ListInterfaces();
  auto transport = bus.Open("hid-a");
  const std::vector<std::uint8_t> wrong = {6, 6, 6};
  // A set arrives where the log has the get numbered 1, so this is the first difference.
  EXPECT_EQ(transport->SetFeature(wrong), TransferResult::kNotConnected);
  std::vector<std::uint8_t> report = {5, 0, 0, 0};
  std::size_t received = 0;
  EXPECT_EQ(transport->GetFeature(report, &received), TransferResult::kNotConnected);
  EXPECT_TRUE(bus.ListInterfaces().empty());
  EXPECT_EQ(bus.Difference()->exchange, 1u) << "the first difference stays the one named";
}

// CheckReplayFile returns an empty string when the file matches the logged run. Otherwise it
// returns a refusal naming the logged file and its hash.
TEST(ReplaySessionTest, AnotherUpdateFileIsRefusedNamingTheLoggedOne) {
  std::string pattern = (fs::temp_directory_path() / "lf-replay-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path file = fs::path(pattern) / "update.pnu";
  std::ofstream(file) << "abc";
  lf::LoggedRun run;
  run.line = 1;
  run.fileName = "update.pnu";
  run.fileSize = 3;
  // SHA-256 of "abc"
  run.fileSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(lf::CheckReplayFile({run}, file), "");
  // The content changes but the size stays at 3 bytes and the name stays the same, so only the
  // hash can cause the refusal.
  std::ofstream(file) << "abd";
  const std::string refusal = lf::CheckReplayFile({run}, file);
  EXPECT_NE(refusal.find("is of the update file \"update.pnu\""), std::string::npos) << refusal;
  EXPECT_NE(refusal.find(run.fileSha256), std::string::npos) << refusal;
  // Without an error_code this call can throw if removal fails.
  fs::remove_all(pattern);
}

}  // namespace
