#include "session/version_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "session/update_estimate.h"

namespace lf {
namespace {

TEST(VersionTextTest, MergeFillsEveryOpenGroupFromTheReference) {
  struct Case {
    const char* target;
    const char* reference;
    const char* merged;
  };
  const Case cases[] = {
      {"101020202030303", "999998888877777", "101020202030303"},  // nothing open
      {"000002020230303", "999998888877777", "999992020230303"},  // first group
      {"101020000030303", "999998888877777", "101028888830303"},  // middle group
      {"101022020200000", "999998888877777", "101022020277777"},  // last group
      {"000000000000000", "999998888877777", "999998888877777"},  // all: the reference
      {"000010000100001", "999998888877777", "000010000100001"},  // "00001" is not open
      // Shorter texts than 15 characters: only whole groups are touched, nothing read
      // past the end of either text.
      {"0000012345", "99999", "9999912345"},
      {"000000000000000", "99999888", "999990000000000"},
      {"", "999998888877777", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeVersion(c.target, c.reference), c.merged) << c.target << " with " << c.reference;
  }
}

TEST(VersionTextTest, FormatShowsThreeGroupsOrNothing) {
  struct Case {
    std::string version;
    const char* shown;
  };
  const Case cases[] = {
      {"101020202030303", "10102-02020-30303"},
      {"1010202020303039", "10102-02020-30303"},  // the sixteenth character is dropped
      {"10102020203030", ""},                     // 14 characters
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatVersion(c.version), c.shown) << c.version;
  }
}

TEST(UpdateEstimateTest, MinutesRoundUpAndAddOne) {
  struct Case {
    std::vector<std::uint16_t> durations;
    std::uint16_t minutes;
  };
  const Case cases[] = {
      {{}, 1},
      {{0, 0, 0}, 1},
      {{1}, 2},
      {{60}, 2},
      {{61}, 3},
      {{100, 50, 30}, 4},
      {{50, 30}, 3},
      {{30}, 2},
      // The sum wraps at 16 bits: 65535 + 2 seconds count as 1.
      {{65535, 2}, 2},
      {{65535}, 1094},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesForDurations(c.durations), c.minutes) << ::testing::PrintToString(c.durations);
  }
}

}  // namespace
}  // namespace lf
