// The update history: entries appended and read back, the rights of its file and folder,
// damaged lines passed over with a note, the bound on its size, and where it lives.
#include "session/update_history.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every field is set and only the serial changes, so comparisons by HistoryLine check every field
// of a read-back entry.
lf::HistoryEntry Entry(const std::string& serial) {
  lf::HistoryEntry entry;
  entry.started = "2026-12-14T01:00:00Z";
  entry.ended = "2026-12-14T01:00:06Z";
  entry.durationMs = 6100;
  entry.emulated = true;
  entry.model = "KT304A";
  entry.serial = serial;
  entry.versionBefore = "10002-10001-10003";
  entry.versionAfter = "10010-10001-10010";
  entry.fileName = "sample.pnu";
  entry.fileSize = 26362;
  entry.fileSha256 = std::string(64, 'c');
  entry.result = "0x00000000";
  entry.message = "Complete. Version : 10010-10001-10010";
  entry.stage = 1000;
  entry.tool = "lumaflash-update";
  entry.toolVersion = "0.1.0";
  return entry;
}

class UpdateHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs the trailing XXXXXX and replaces it in place, so the folder's real name is
    // kept from the buffer.
    std::string pattern = (fs::temp_directory_path() / "lf-history-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps TearDown from throwing when the removal fails.
    fs::remove_all(folder_, ignored);
  }
  // Both folders under folder_ start out missing, so the first append has to create them.
  fs::path path() const { return folder_ / "state" / "lumaflash" / "history.jsonl"; }

  fs::path folder_;
};

// Keeps only the permission bits. A failed stat is reported without stopping the test, and then
// the zero-initialised info gives 0.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST_F(UpdateHistoryTest, EntriesAreAppendedToAPrivateFileAndReadBack) {
  std::string error;
  ASSERT_TRUE(lf::AppendHistory(Entry("A1"), &error, path())) << error;
  // Quotes, a newline, an empty versionAfter and emulated false must all survive the round trip.
  lf::HistoryEntry failed = Entry("B2");
  failed.emulated = false;
  failed.result = "0x80000025";
  failed.message = "monitor \"not\" found\n";
  failed.versionAfter.clear();
  failed.stage = 300;
  ASSERT_TRUE(lf::AppendHistory(failed, &error, path())) << error;

  // The file must be 0600 and both folders the append created 0700.
  EXPECT_EQ(ModeOf(path()), 0600u);
  EXPECT_EQ(ModeOf(path().parent_path()), 0700u);
  EXPECT_EQ(ModeOf(path().parent_path().parent_path()), 0700u);
  const lf::HistoryContents contents = lf::ReadHistory(path());
  EXPECT_TRUE(contents.notes.empty());
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(lf::HistoryLine(contents.entries[0]), lf::HistoryLine(Entry("A1")));
  EXPECT_EQ(lf::HistoryLine(contents.entries[1]), lf::HistoryLine(failed));
  EXPECT_FALSE(contents.entries[1].emulated);
  EXPECT_EQ(contents.entries[1].message, "monitor \"not\" found\n");
}

TEST_F(UpdateHistoryTest, DamagedLinesArePassedOverWithANote) {
  std::string error;
  ASSERT_TRUE(lf::AppendHistory(Entry("A1"), &error, path())) << error;
  {
    std::ofstream out(path(), std::ios::app);
    out << "{\"started\":\"x\",\"ended\":\"y\"\n";   // cut off
    out << "{\"started\":\"x\",\"ended\":\"y\"}\n";  // no result
    out << "{\"started\":\"x\",\"ended\":\"y\",\"result\":\"0x0\",\"stage\":\"high\"}\n";
    out << "[1,2]\n";
  }
  ASSERT_TRUE(lf::AppendHistory(Entry("C3"), &error, path())) << error;
  const lf::HistoryContents contents = lf::ReadHistory(path());
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[1].serial, "C3");
  // There is one note for each damaged line, numbered by its line in the file, counting from 1.
  ASSERT_EQ(contents.notes.size(), 4u);
  EXPECT_EQ(contents.notes[0], "line 2: not a JSON object");
  EXPECT_NE(contents.notes[1].find("line 3: \"result\""), std::string::npos) << contents.notes[1];
  // rfind at position 0 checks that the note starts with the line prefix.
  EXPECT_EQ(contents.notes[2].rfind("line 4: ", 0), 0u) << contents.notes[2];
  EXPECT_EQ(contents.notes[3], "line 5: not a JSON object");
}

TEST_F(UpdateHistoryTest, TheFileStaysBelowItsBoundAndKeepsTheNewestWholeLines) {
  constexpr std::uintmax_t kBound = 4000;
  std::string error;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(lf::AppendHistory(Entry("S" + std::to_string(i)), &error, path(), kBound)) << error;
    // Checked after every append, not only at the end: trimming keeps the file within the bound
    // each time.
    EXPECT_LE(fs::file_size(path()), kBound);
  }
  const lf::HistoryContents contents = lf::ReadHistory(path());
  // No notes after trimming shows that the cut falls only between whole lines.
  EXPECT_TRUE(contents.notes.empty()) << contents.notes.front();
  ASSERT_GE(contents.entries.size(), 3u);
  // Older entries were dropped and the newest one stays last.
  EXPECT_LT(contents.entries.size(), 40u);
  EXPECT_EQ(contents.entries.back().serial, "S39");
  EXPECT_EQ(ModeOf(path()), 0600u);
}

TEST_F(UpdateHistoryTest, AMissingHistoryIsEmpty) {
  const lf::HistoryContents contents = lf::ReadHistory(folder_ / "none.jsonl");
  EXPECT_TRUE(contents.entries.empty());
  EXPECT_TRUE(contents.notes.empty());
}

TEST(UpdateHistoryPathTest, TheHistoryLivesInTheUsersStateFolder) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied because a later setenv or unsetenv may invalidate the pointers getenv returned; the
  // originals are put back after the loop for later tests.
  const std::string keptState = savedState != nullptr ? savedState : "";
  const std::string keptHome = savedHome != nullptr ? savedHome : "";
  const struct {
    const char* state;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/xdg/state", "/home/u", "/xdg/state/lumaflash/history.jsonl"},
      {nullptr, "/home/u", "/home/u/.local/state/lumaflash/history.jsonl"},
      {"relative", "/home/u", "/home/u/.local/state/lumaflash/history.jsonl"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A relative XDG_STATE_HOME is treated like an unset one, and with neither variable set the
    // path is empty.
    c.state != nullptr ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(lf::HistoryPath().string(), c.expected);
  }
  savedState != nullptr ? setenv("XDG_STATE_HOME", keptState.c_str(), 1)
                        : unsetenv("XDG_STATE_HOME");
  savedHome != nullptr ? setenv("HOME", keptHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
