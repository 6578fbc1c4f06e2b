// The status line's texts and the time left of a running update.
#include "session/status_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "session/time_left.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

using std::chrono::seconds;

// The estimate is blended with the measured rate, weighted by the share done. Slower case: half of
// a 60 s estimate leaves 30 s, while 300 s for half measures 300 s left, and 0.5×30 + 0.5×300 =
// 165. Nearly done: 0.1×60 + 0.9×10 = 15.
TEST(TimeLeftTest, EstimateCorrectedByTheMeasuredRate) {
  struct Case {
    const char* what;
    seconds estimate;
    double done;
    seconds elapsed;
    seconds expected;
  };
  // A share done outside 0 to 1, or NaN, is clamped. More than 1 counts as done, and a negative
  // share or NaN counts as nothing done.
  const Case cases[] = {
      {"nothing done: the estimate", seconds(600), 0.0, seconds(0), seconds(600)},
      {"nothing measured yet", seconds(600), 0.25, seconds(0), seconds(450)},
      // A quarter in 50 s measures 150 s left; the estimate says 450; a quarter of the
      // way the measurement counts a quarter.
      {"faster than estimated", seconds(600), 0.25, seconds(50), seconds(375)},
      {"slower than estimated", seconds(60), 0.5, seconds(300), seconds(165)},
      {"nearly done: mostly measured", seconds(600), 0.9, seconds(90), seconds(15)},
      {"done", seconds(600), 1.0, seconds(100), seconds(0)},
      {"share beyond 1 is done", seconds(600), 1.5, seconds(100), seconds(0)},
      {"negative share is nothing done", seconds(600), -0.5, seconds(100), seconds(600)},
      {"not a number", seconds(600), std::nan(""), seconds(100), seconds(600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TimeLeft(c.estimate, c.done, c.elapsed), c.expected);
  }
}

// Every case runs once per language. TearDown clears the language so later tests do not inherit
// it.
class StatusTextTest : public ::testing::TestWithParam<TextLanguage> {
 protected:
  void SetUp() override { SetTextLanguage(GetParam()); }
  void TearDown() override { ClearTextLanguage(); }
};

TEST_P(StatusTextTest, EachStateSaysItsOwnThing) {
  const std::string before = StatusBeforeFile();
  const std::string interrupted = StatusInterrupted();
  EXPECT_NE(before.find(".pnu"), std::string::npos) << before;
  EXPECT_NE(before.find(LoadText(151)), std::string::npos) << "names Select File: " << before;
  EXPECT_NE(interrupted.find(LoadText(152)), std::string::npos) << "names Update: " << interrupted;
  // Only the file name is shown; the folders are dropped.
  EXPECT_EQ(StatusWithFile("/home/user/Downloads/KT304A v2.pnu"), "KT304A v2.pnu");

  const std::string phase = LoadText(1171);
  const std::string plain = StatusUpdating(TransferPhase::kWritingBlock, 42, std::nullopt);
  // The text for the current phase must start the line, with the percentage after it.
  EXPECT_EQ(plain.find(phase), 0u) << plain;
  EXPECT_NE(plain.find("42%"), std::string::npos) << plain;
  const std::string inSeconds = StatusUpdating(TransferPhase::kWritingBlock, 42, seconds(75));
  EXPECT_NE(inSeconds.find("75"), std::string::npos) << inSeconds;
  const std::string inMinutes = StatusUpdating(TransferPhase::kWritingBlock, 42, seconds(301));
  // 301 s is shown in whole minutes rounded up, so it reads 6, not 5.
  EXPECT_NE(inMinutes.find(" 6 "), std::string::npos) << "rounded up to minutes: " << inMinutes;
  const std::string starting = StatusUpdating(TransferPhase::kNone, 0, std::nullopt);
  // Before any phase has begun, the line starts with its own starting text.
  EXPECT_EQ(starting.find(LoadText(1140)), 0u) << starting;
  EXPECT_EQ(TitleUpdating(42, "Lumaflash"), "42% - Lumaflash");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, StatusTextTest,
                         ::testing::Values(TextLanguage::kEnglish, TextLanguage::kJapanese),
                         [](const ::testing::TestParamInfo<TextLanguage>& language) {
                           return language.param == TextLanguage::kEnglish ? "English" : "Japanese";
                         });

}  // namespace
}  // namespace lf
