// One update recorded as both programs record it: begun with the update file, ended once
// with its outcome; and the entry as a person reads it.
#include "session/history_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "session/history_text.h"
#include "text/text_catalogue.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder holding a three-byte update file, and the history file
// lives in that folder, so no test can see another test's history.
class HistoryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-history-run-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and returns null on failure. The assertion
    // ends SetUp early, so the test body never runs with an empty folder path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The temporary stream is flushed and closed at the end of this statement, so the file already
    // exists at 3 bytes when Begin hashes and sizes it.
    std::ofstream(folder_ / "update.pnu") << "abc";
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps teardown from throwing when removal fails.
    fs::remove_all(folder_, ignored);
  }
  fs::path history() const { return folder_ / "history.jsonl"; }

  fs::path folder_;
};

TEST_F(HistoryRunTest, ARunIsRecordedOnceWithItsFileAndOutcome) {
  lf::HistoryRun run;
  std::string error;
  // End without a Begin still reports success, and it must not create the history file.
  EXPECT_TRUE(run.End({}, &error, history())) << "nothing begun, nothing written";
  EXPECT_FALSE(fs::exists(history()));

  run.Begin("lumaflash", true, folder_ / "update.pnu");
  EXPECT_TRUE(run.running());
  lf::HistoryOutcome outcome;
  outcome.model = "KT304A";
  outcome.serial = "20260001";
  outcome.versionBefore = "10002-10001-10003";
  outcome.result = lf::kErrMonitorNotFound;
  outcome.message = "not found";
  outcome.stage = 300;
  ASSERT_TRUE(run.End(outcome, &error, history())) << error;
  EXPECT_FALSE(run.running());
  // A second End after the run finished also succeeds, yet the read below finds one entry, so an
  // outcome is written only once.
  EXPECT_TRUE(run.End(outcome, &error, history()));

  const lf::HistoryContents contents = lf::ReadHistory(history());
  ASSERT_EQ(contents.entries.size(), 1u);
  const lf::HistoryEntry& entry = contents.entries[0];
  EXPECT_EQ(entry.tool, "lumaflash");
  EXPECT_TRUE(entry.emulated);
  EXPECT_EQ(entry.fileName, "update.pnu");
  EXPECT_EQ(entry.fileSize, 3u);
  EXPECT_EQ(entry.fileSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The result code is stored as hexadecimal text rather than as a name.
  EXPECT_EQ(entry.result, "0x80000025");
  EXPECT_EQ(entry.stage, 300);
  // The clock is real here, so durations and timestamps are checked only for sign and order.
  EXPECT_GE(entry.durationMs, 0);
  EXPECT_LE(entry.started, entry.ended);

  // The entry lines are built from catalogue texts, so the language has to be set first for the
  // English wording checked below.
  lf::SetTextLanguage(lf::TextLanguage::kEnglish);
  const std::vector<std::string> lines = lf::HistoryEntryLines(entry);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("emulated monitor"), std::string::npos) << lines[0];
  // No version after the update was set in the outcome, so it shows as "-".
  EXPECT_EQ(lines[1], "  KT304A, serial 20260001: 10002-10001-10003 -> -");
  EXPECT_NE(lines[2].find("update.pnu (3 bytes, SHA-256 ba7816bf"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "  result 0x80000025: not found (stage 300)");
}

}  // namespace
