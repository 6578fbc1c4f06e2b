/*
 * Checks how the data folder is chosen for a program path, in a temporary tree built for each
 * test. DataFolderFor is expected to return the installed folder when it holds the sample file,
 * otherwise the build-tree folder. It returns empty text when neither folder holds the sample or
 * the path names no folder. A folder counts only when its sample is a regular file.
 */
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lf {
namespace {

namespace fs = std::filesystem;

// A throw-away tree in which a program and its data folders are laid out as a test asks.
class DataFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name keep concurrent runs apart; leftovers of an earlier run are removed
    // first.
    root_ =
        fs::temp_directory_path() / ("lf_data_folder_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Program() const { return (root_ / "bin" / "lumaflash").string(); }
  // Normalized so the expected text matches a folder given relative to bin.
  fs::path Folder(const char* relative) const {
    return (root_ / "bin" / relative).lexically_normal();
  }
  void PutSample(const fs::path& folder) const {
    fs::create_directories(folder);
    std::ofstream(folder / kSampleFileName) << "sample";
  }

  fs::path root_;
};

TEST_F(DataFolderTest, FindsTheFolderThatHoldsTheSampleInstalledFirst) {
  struct Case {
    const char* name;
    bool installed;
    bool buildTree;
    const char* expected;  // nullptr: none
  };
  const std::vector<Case> cases = {
      {"installed only", true, false, LF_INSTALLED_DATA_FOLDER},
      {"build tree only", false, true, LF_BUILD_TREE_DATA_FOLDER},
      {"both", true, true, LF_INSTALLED_DATA_FOLDER},
      {"neither", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders are cleared, so each case starts from nothing.
    fs::remove_all(Folder(LF_INSTALLED_DATA_FOLDER));
    fs::remove_all(Folder(LF_BUILD_TREE_DATA_FOLDER));
    if (c.installed) {
      PutSample(Folder(LF_INSTALLED_DATA_FOLDER));
    }
    if (c.buildTree) {
      PutSample(Folder(LF_BUILD_TREE_DATA_FOLDER));
    }
    const std::string expected = c.expected ? Folder(c.expected).string() : std::string();
    EXPECT_EQ(DataFolderFor(Program()), expected);
  }
}

TEST_F(DataFolderTest, AFolderWithoutTheSampleOrASampleThatIsAFolderIsPassedOver) {
  fs::create_directories(Folder(LF_INSTALLED_DATA_FOLDER) / kSampleFileName);
  PutSample(Folder(LF_BUILD_TREE_DATA_FOLDER));
  EXPECT_EQ(DataFolderFor(Program()), Folder(LF_BUILD_TREE_DATA_FOLDER).string());
}

TEST(DataFolderPathTest, AProgramPathWithoutAFolderHasNoDataFolder) {
  EXPECT_EQ(DataFolderFor("lumaflash"), "");
  EXPECT_EQ(DataFolderFor(""), "");
}

}  // namespace
}  // namespace lf
