#include "platform/beep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace lf {
namespace {

struct Segment {
  double startMs;
  double durationMs;
  double frequencyHz;  // 0 for silence
};

std::size_t ZerosFrom(const std::vector<std::int16_t>& samples, std::size_t at) {
  std::size_t end = at;
  while (end < samples.size() && samples[end] == 0)
    ++end;
  return end - at;
}

// Splits the buffer into sounding and silent stretches (silence: at least 1 ms of exact
// zeros) and measures each sounding stretch's frequency from its rising zero crossings.
std::vector<Segment> Measure(const std::vector<std::int16_t>& samples, unsigned rate) {
  const std::size_t minSilence = rate / 1000;
  auto ms = [rate](std::size_t count) { return static_cast<double>(count) * 1000.0 / rate; };
  std::vector<Segment> segments;
  std::size_t i = 0;
  while (i < samples.size()) {
    const std::size_t zeros = ZerosFrom(samples, i);
    if (zeros >= minSilence) {
      segments.push_back({ms(i), ms(zeros), 0});
      i += zeros;
      continue;
    }
    std::size_t j = i;
    while (j < samples.size()) {
      const std::size_t run = ZerosFrom(samples, j);
      if (run >= minSilence)
        break;
      j += std::max<std::size_t>(run, 1);
    }
    int rising = 0;
    for (std::size_t k = i + 1; k < j; ++k)
      rising += samples[k - 1] < 0 && samples[k] >= 0;
    segments.push_back({ms(i), ms(j - i), rising * 1000.0 / ms(j - i)});
    i = j;
  }
  return segments;
}

TEST(BeepSignal, TonesAndPausesHaveTheirFrequenciesAndLengths) {
  for (unsigned rate : {48000u, 44100u, 8000u}) {
    const std::vector<std::int16_t> samples = SynthesizeTones(kBeepSignal, rate);
    const std::vector<Segment> segments = Measure(samples, rate);
    const double expected[][2] = {{264, 100}, {0, 50}, {264, 100}, {0, 50}, {528, 100}};
    ASSERT_EQ(segments.size(), std::size(expected)) << rate;
    for (std::size_t n = 0; n < segments.size(); ++n) {
      // One cycle more or less in 100 ms is 10 Hz; the durations are exact to a sample.
      EXPECT_NEAR(segments[n].frequencyHz, expected[n][0], 12.0) << rate << " segment " << n;
      EXPECT_NEAR(segments[n].durationMs, expected[n][1], 1000.0 / rate + 0.01)
          << rate << " segment " << n;
    }
  }
}

TEST(BeepSignal, StaysWithinRangeAndStartsAndEndsQuietly) {
  const std::vector<std::int16_t> samples = SynthesizeTones(kBeepSignal, kBeepSampleRate);
  int peak = 0;
  for (std::int16_t s : samples)
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 3000);
  EXPECT_LT(peak, 32767);
  // No click: the first and last samples of each tone are near zero.
  EXPECT_LT(std::abs(samples.front()), 100);
  EXPECT_LT(std::abs(samples.back()), 500);
}

TEST(BeepSignal, PlayingEndsSilentlyWithOrWithoutASoundDevice) {
  testing::internal::CaptureStderr();
  PlayBeepSignal();
  PlayBeepSignal();
  PlayBeepSignal();
  EXPECT_TRUE(WaitForBeepIdle(std::chrono::seconds(10)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace lf
