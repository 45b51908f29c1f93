// The built-in demo: the same samples every time, in range, stereo, soft then loud.
#include "kestrum-host/DemoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kestrum::cli {
namespace {

// A low rate keeps the 4-second signal small: 88200 frames, 176400 samples.
constexpr double kRate = 22050.0;
constexpr double kSeconds = 4.0;

// Frame indices are doubled because samples are interleaved left, right.
float peakOf(const std::vector<float>& interleaved, std::size_t firstFrame, std::size_t endFrame) {
  float peak = 0.0f;
  for (std::size_t i = 2 * firstFrame; i < 2 * endFrame; ++i) {
    peak = std::max(peak, std::fabs(interleaved[i]));
  }
  return peak;
}

TEST(DemoSignalTest, IsTheSameEveryTimeAndStaysInRange) {
  const std::vector<float> demo = makeDemoSignal(kRate, kSeconds);
  EXPECT_EQ(demo, makeDemoSignal(kRate, kSeconds));
  // Frames are rate * seconds truncated, with two samples for each.
  ASSERT_EQ(demo.size(), 2 * static_cast<std::size_t>(kRate * kSeconds)) << "interleaved stereo frames";
  for (const float sample : demo) {
    ASSERT_TRUE(std::isfinite(sample));
    ASSERT_LE(std::fabs(sample), 1.0f);
  }
  EXPECT_NEAR(peakOf(demo, 0, demo.size() / 2), kDemoPeak, 1e-6) << "peaks at -6 dBFS";
  // The last sample is the right channel of the last frame.
  EXPECT_EQ(demo[demo.size() - 1], 0.0f) << "faded out at the very end";
}

TEST(DemoSignalTest, IsSoftThenLoud) {
  const std::vector<float> demo = makeDemoSignal(kRate, kSeconds);
  // size / 4 is half the frames, since size counts two samples per frame.
  const std::size_t half = demo.size() / 4;
  const float soft = peakOf(demo, 0, half);
  const float loud = peakOf(demo, half, demo.size() / 2);
  EXPECT_NEAR(loud, kDemoPeak, 1e-6);
  EXPECT_GT(soft, 0.0f) << "the soft half is not silence";
  // An amplitude ratio of 4 is 20·log10(4) ≈ 12 dB, and 16 (below) is about 24 dB.
  EXPECT_LT(soft, loud / 4.0f) << "at least 12 dB between the halves";
  EXPECT_GT(soft, loud / 16.0f) << "no more than 24 dB between them";
}

TEST(DemoSignalTest, IsStereoAndStartsAtOnce) {
  const std::vector<float> demo = makeDemoSignal(kRate, kSeconds);
  std::size_t differing = 0;
  // Counts the frames where left and right differ; more than half the frames must do so.
  for (std::size_t frame = 0; frame < demo.size() / 2; ++frame) {
    differing += demo[2 * frame] != demo[2 * frame + 1] ? 1 : 0;
  }
  EXPECT_GT(differing, demo.size() / 4) << "the chords are spread across the sides";
  // 0.05 s is 1102 frames at 22050 Hz.
  EXPECT_GT(peakOf(demo, 0, static_cast<std::size_t>(0.05 * kRate)), 0.0f) << "sound from the first beat";
}

TEST(DemoSignalTest, FollowsTheRateAndLength) {
  // 8000 Hz * 0.5 s = 4000 frames, each with two samples.
  EXPECT_EQ(makeDemoSignal(8000.0, 0.5).size(), 2u * 4000);
  EXPECT_EQ(makeDemoSignal(96000.0, 0.25).size(), 2u * 24000);
  // Zero seconds gives an empty signal rather than an error.
  EXPECT_TRUE(makeDemoSignal(44100.0, 0.0).empty());
  const std::vector<float> low = makeDemoSignal(8000.0, 1.0);
  EXPECT_NEAR(peakOf(low, 0, low.size() / 2), kDemoPeak, 1e-6) << "any rate, same peak";
}

}  // namespace
}  // namespace kestrum::cli
