// The build step that compiles the language files refuses what would make a wrong table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory, named from the random seed and the test name.
// TearDown removes it even when the test fails.
class StringTableGen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lf_gen_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes both language files and runs the generator given by LF_STRING_TABLE_GEN as output,
  // English, Japanese. Each path is single-quoted so spaces survive the shell, and stderr is
  // discarded. The raw std::system status is returned, which is nonzero on failure.
  int Run(const std::string& english, const std::string& japanese) {
    std::ofstream(dir_ / "en.json") << english;
    std::ofstream(dir_ / "ja.json") << japanese;
    const std::string command = std::string("'") + LF_STRING_TABLE_GEN + "' '" +
                                (dir_ / "out.cpp").string() + "' '" + (dir_ / "en.json").string() +
                                "' '" + (dir_ / "ja.json").string() + "' 2>/dev/null";
    return std::system(command.c_str());
  }

  fs::path dir_;
};

TEST_F(StringTableGen, AcceptsMatchingLanguages) {
  // The keys are listed in a different order but the ID sets match, which is accepted. ID 20 falls
  // in block 2 (20/16 + 1).
  EXPECT_EQ(Run(R"({"1": "One", "20": "Two"})", R"({"20": "二", "1": "一"})"), 0);
  std::ifstream out(dir_ / "out.cpp");
  std::ostringstream read;
  read << out.rdbuf();
  const std::string text = read.str();
  EXPECT_NE(text.find("kJapaneseBlock2[]"), std::string::npos);
}

TEST_F(StringTableGen, RefusesBadInput) {
  struct Case {
    const char* what;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {"IDs differ", R"({"1": "One"})", R"({"2": "二"})"},
      {"ID out of range", R"({"65536": "x"})", R"({"65536": "x"})"},
      {"ID not decimal", R"({"0x10": "x"})", R"({"0x10": "x"})"},
      {"text not a string", R"({"1": 5})", R"({"1": "一"})"},
      {"not JSON", R"({"1": "One")", R"({"1": "一"})"},
      {"not UTF-8", "{\"1\": \"\xC0\xAF\"}", R"({"1": "一"})"},
  };
  // Every case must fail. 65536 is one past the 16-bit ID range, and the UTF-8 case is an overlong
  // encoding.
  for (const Case& c : cases)
    EXPECT_NE(Run(c.english, c.japanese), 0) << c.what;
}

}  // namespace
