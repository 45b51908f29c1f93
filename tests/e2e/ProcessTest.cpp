// Audio calls: they must stay inside the frames they are given.
#include <cmath>
#include <vector>

#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

// The block size announced in SetUp and the number of frames each call processes.
constexpr VstInt32 kFrames = 64;
// Samples past the block that the effect must not touch, so any write beyond the block changes
// them.
constexpr int kGuard = 16;
constexpr float kGuardValue = 12345.0f;

// One channel with guard samples after the frames the effect may touch.
struct Channel {
  // The whole vector starts at the guard value; the constructor then replaces only the first
  // kFrames samples.
  std::vector<float> samples = std::vector<float>(kFrames + kGuard, kGuardValue);

  explicit Channel(float frequency) {
    for (VstInt32 i = 0; i < kFrames; ++i) {
      // A frequency of 0 gives a block of zeros, which is used for output channels.
      samples[i] = 0.5f * std::sin(frequency * static_cast<float>(i));
    }
  }
  float* data() { return samples.data(); }
  bool guardIntact() const {
    for (int i = kFrames; i < kFrames + kGuard; ++i) {
      if (samples[i] != kGuardValue) {
        return false;
      }
    }
    return true;
  }
};

class ProcessTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Sample rate and block size are set before mains are switched on, so processing runs with
    // both known.
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, kFrames);
    dispatch(effMainsChanged, 0, 1);
  }
  void TearDown() override {
    // SetUp may have failed without an instance; mains are switched off only when there is one.
    if (plugin_ != nullptr) {
      dispatch(effMainsChanged, 0, 0);
    }
    PluginTest::TearDown();
  }
};

TEST_F(ProcessTest, ReplacingStaysWithinTheBlock) {
  Channel inLeft(0.1f), inRight(0.13f), outLeft(0.0f), outRight(0.0f);
  float* inputs[] = {inLeft.data(), inRight.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  plugin().processReplacing(inputs, outputs, kFrames);
  // A zero-frame call must write nothing at all.
  plugin().processReplacing(inputs, outputs, 0);
  EXPECT_TRUE(outLeft.guardIntact());
  EXPECT_TRUE(outRight.guardIntact());
  EXPECT_TRUE(inLeft.guardIntact());
  EXPECT_TRUE(inRight.guardIntact());
}

TEST_F(ProcessTest, AccumulatingStaysWithinTheBlock) {
  Channel inLeft(0.1f), inRight(0.13f), outLeft(0.0f), outRight(0.0f);
  float* inputs[] = {inLeft.data(), inRight.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  plugin().process(inputs, outputs, kFrames);
  plugin().process(inputs, outputs, 0);
  EXPECT_TRUE(outLeft.guardIntact());
  EXPECT_TRUE(outRight.guardIntact());
}

TEST_F(ProcessTest, ProcessesInPlace) {
  Channel left(0.1f), right(0.13f);
  float* channels[] = {left.data(), right.data()};
  // The same arrays are both input and output, so the effect must read each frame before it
  // overwrites it.
  plugin().processReplacing(channels, channels, kFrames);
  EXPECT_TRUE(left.guardIntact());
  EXPECT_TRUE(right.guardIntact());
}

}  // namespace
}  // namespace kestrum::suite
