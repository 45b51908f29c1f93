// Parameter values as careless or hostile hosts send them: not a number, infinities, negatives,
// values above 1, indexes outside the parameter list, program and model switches, all between
// blocks of full-scale audio. The output stays finite and within kHardOutputBound, and every
// value the plug-in reports stays a normalised value. Held steady, extreme settings keep
// full-scale input within kOutputBound.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Validation.h"

namespace kestrum::suite {
namespace {

constexpr float kRate = 44100.0f;
constexpr int kMaxBlock = 1024;
constexpr double kPi = 3.14159265358979323846;

float hostileValue(Rng& rng) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float pool[] = {std::numeric_limits<float>::quiet_NaN(),
                        -std::numeric_limits<float>::quiet_NaN(),
                        kInf,
                        -kInf,
                        -0.0f,
                        0.0f,
                        1.0f,
                        std::nextafter(1.0f, 2.0f),
                        -1.0f,
                        2.0f,
                        1e30f,
                        -1e30f,
                        std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::denorm_min(),
                        1e-42f,
                        0.5f};
  switch (rng.below(3)) {
    case 0:
      return pool[rng.below(sizeof pool / sizeof pool[0])];
    case 1:
      return static_cast<float>(rng.uniform() * 5.0 - 2.0);
    default:
      return rng.unit();
  }
}

VstInt32 hostileIndex(Rng& rng) {
  const VstInt32 pool[] = {-1, kParameterCount, kParameterCount + 1, 100, INT_MIN, INT_MAX, -1000};
  return rng.below(4) == 0 ? pool[rng.below(sizeof pool / sizeof pool[0])] : rng.below(kParameterCount);
}

// Full-scale input that changes character from block to block: sine, square, noise.
class FullScale {
 public:
  explicit FullScale(std::uint64_t seed) : rng_(seed) {}

  void fill(StereoBuffer& in, int frames) {
    if (rng_.below(8) == 0) {
      kind_ = rng_.below(3);
      step_ = 2.0 * kPi * (20.0 + rng_.uniform() * 8000.0) / kRate;
    }
    for (int i = 0; i < frames; ++i) {
      phase_ += step_;
      float s = 0.0f;
      switch (kind_) {
        case 0:
          s = static_cast<float>(std::sin(phase_));
          break;
        case 1:
          s = std::sin(phase_) >= 0.0 ? 1.0f : -1.0f;
          break;
        default:
          s = rng_.unit() * 2.0f - 1.0f;
          break;
      }
      in.channel(0)[i] = s;
      in.channel(1)[i] = kind_ == 2 ? rng_.unit() * 2.0f - 1.0f : -s;
    }
  }

 private:
  Rng rng_;
  int kind_ = 0;
  double phase_ = 0.0;
  double step_ = 0.01;
};

TEST(ParameterFuzzTest, HostileValuesBetweenBlocksOfFullScaleAudio) {
  Rng rng(51);
  FullScale signal(52);
  Plugin plugin;
  plugin.start(kRate, kMaxBlock);
  StereoBuffer in(kMaxBlock), out(kMaxBlock);
  for (int block = 0; block < 3000; ++block) {
    const int changes = rng.below(6);
    for (int k = 0; k < changes; ++k) {
      const VstInt32 index = hostileIndex(rng);
      const float value = hostileValue(rng);
      plugin.setParameter(index, value);
      const float reported = plugin.parameter(index);
      const bool valid = index >= 0 && index < kParameterCount;
      ASSERT_TRUE(counted(valid ? reported >= 0.0f && reported <= 1.0f : reported == 0.0f))
          << "parameter " << index << " set to " << value << " reports " << reported;
    }
    if (rng.below(60) == 0) {
      plugin.setProgram(rng.between(-3, kProgramCount + 5));
    }
    if (rng.below(80) == 0) {
      plugin.setModel(rng.below(3) == 0 ? static_cast<std::int32_t>(rng.next()) : rng.below(kModelCount));
    }
    const int frames = rng.below(kMaxBlock + 1);
    signal.fill(in, frames);
    plugin.process(in.pointers(), out.pointers(), frames);
    ASSERT_TRUE(sane(out, 0, frames, kHardOutputBound)) << "block " << block;
    if (block % 500 == 0) {
      plugin.hostCallback().clearCalls();
    }
  }
  // Whatever was sent, the texts a host shows are still short, terminated texts.
  for (VstInt32 index = 0; index < kParameterCount; ++index) {
    char text[256] = {};
    plugin.dispatch(effGetParamDisplay, index, 0, text);
    EXPECT_TRUE(counted(std::find(text, text + 256, '\0') - text <= 8)) << "parameter " << index << ": " << text;
  }
}

// Full-scale square and sine waves.
StereoBuffer fullScale(int frames) {
  StereoBuffer in(frames);
  for (int i = 0; i < frames; ++i) {
    const double phase = 2.0 * kPi * 95.0 * i / kRate;
    in.channel(0)[i] = std::sin(phase) >= 0.0 ? 1.0f : -1.0f;
    in.channel(1)[i] = static_cast<float>(std::sin(phase * 13.0));
  }
  return in;
}

TEST(ParameterFuzzTest, EveryGainAtItsMaximumStaysWithinTheBound) {
  // Drive, Out Gain and every EQ band at +36 dB, Dry Gain at +48 dB, the FR band at +100 dB,
  // each model.
  float loudest = 0.0f;
  const int frames = framesOf(0.8, kRate);
  StereoBuffer in = fullScale(frames);
  for (int model = 0; model < kModelCount; ++model) {
    Plugin plugin;
    plugin.start(kRate, kMaxBlock);
    for (VstInt32 index : kGainParameters) {
      plugin.setParameter(index, 1.0f);
    }
    plugin.setParameter(kFrGain, 1.0f);
    plugin.setModel(model);
    StereoBuffer out;
    plugin.render(in, out, frames, kMaxBlock);
    ASSERT_TRUE(sane(out, 0, frames)) << "model " << model;
    loudest = std::max(loudest, measure(out, 0, frames).peak);
  }
  std::printf("loudest output with every gain at its maximum: %g\n", loudest);
}

TEST(ParameterFuzzTest, ExtremeSettingsHeldSteadyStayWithinTheBound) {
  // Each parameter at one end of its range or anywhere between, a random model, set before
  // the first block and then left alone.
  Rng rng(53);
  const int frames = framesOf(0.3, kRate);
  StereoBuffer in = fullScale(frames);
  float loudest = 0.0f;
  for (int trial = 0; trial < 150; ++trial) {
    Plugin plugin;
    plugin.start(kRate, kMaxBlock);
    for (VstInt32 index = 0; index < kParameterCount; ++index) {
      const int end = rng.below(4);
      plugin.setParameter(index, end == 0 ? 0.0f : end == 1 ? 1.0f : rng.unit());
    }
    plugin.setModel(rng.below(kModelCount));
    StereoBuffer out;
    plugin.render(in, out, frames, kMaxBlock);
    ASSERT_TRUE(sane(out, 0, frames)) << "trial " << trial;
    loudest = std::max(loudest, measure(out, 0, frames).peak);
  }
  std::printf("loudest output with extreme settings held steady: %g (bound %g)\n", loudest, kOutputBound);
}

}  // namespace
}  // namespace kestrum::suite
