// Steps forward and back as the progress callback sees them.
#include "protocol/progress.h"

#include <gtest/gtest.h>

#include "tests/protocol/command_fixture.h"

namespace lf::testing {
namespace {

TEST(ProgressTest, StepsForwardAndBack) {
  StepCounter counter;
  ProgressRecord record{&counter, 7, 7};
  ReportProgressStep(StepCounter::Count, &record);
  EXPECT_EQ(record.direction, 1);
  EXPECT_EQ(record.amount, 1);
  ReportProgressBack(StepCounter::Count, &record, 100);
  EXPECT_NE(record.direction, 1);
  EXPECT_EQ(record.amount, 100);
  EXPECT_EQ(counter.steps, -99);

  // Without a callback or a record nothing is reported.
  ReportProgressStep(nullptr, &record);
  ReportProgressStep(StepCounter::Count, nullptr);
  ReportProgressBack(StepCounter::Count, nullptr, 5);
  EXPECT_EQ(counter.steps, -99);
  EXPECT_EQ(record.amount, 100);
}

}  // namespace
}  // namespace lf::testing
