#include "base/result_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace lf {
namespace {

TEST(ResultCodes, FailuresAreNegative) {
  EXPECT_TRUE(Failed(kErrFailed));
  EXPECT_TRUE(Failed(kErrSeveralMonitors));
  EXPECT_FALSE(Failed(kResultOk));
  EXPECT_EQ(static_cast<std::uint32_t>(kErrNeedsPowerCycle), 0x80000021u);
}

TEST(ResultCodes, Formatting) {
  char text[11];
  FormatResultCode(kErrReadBackMismatch, text);
  EXPECT_STREQ(text, "0x8000001A");
  FormatResultCode(kResultOk, text);
  EXPECT_STREQ(text, "0x00000000");
  EXPECT_EQ(DescribeResult(kErrCannotOpen), "file cannot be opened");
  EXPECT_EQ(DescribeResult(MakeFailure(0x7F)), "unknown result code");
}

// The hostile-monitor fuzzer fails on any code outside the table: the gaps in the
// numbering, HID status words and positive values are not result codes.
TEST(ResultCodes, KnownCodesAreExactlyTheTable) {
  struct Case {
    ResultCode code;
    bool known;
  };
  const Case cases[] = {
      {kResultOk, true},
      {kErrFailed, true},
      {kErrSeveralMonitors, true},
      {kErrNeedsPowerCycle, true},
      {MakeFailure(0x06), false},
      {MakeFailure(0x22), false},
      {0x00110000, false},
      {1, false},
      {-1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsKnownResultCode(c.code), c.known) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace lf
