#include "kestrum-bench/BenchSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/RoundUp.h"

namespace kestrum::bench {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A chord over a bass note with some upper partials; the right side's phases differ so the two
// channels are not the same signal.
struct Partial {
  double frequency;
  double amplitude;
  double leftPhase;
  double rightPhase;
};
constexpr Partial kMusicPartials[] = {
    {110.0, 1.0, 0.0, 0.4},   {220.0, 0.5, 1.1, 0.2},  {277.2, 0.45, 2.0, 2.9}, {329.6, 0.4, 0.3, 1.7},
    {440.0, 0.3, 2.6, 0.9},   {1000.0, 0.15, 0.7, 2.2}, {3150.0, 0.06, 1.9, 0.1},
};

// A small deterministic generator: the noise is the same on every run and every platform.
class WhiteNoise {
 public:
  // Uniform in [-1, 1).
  double next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 52) - 1.0;
  }

 private:
  std::uint64_t state_ = 0x4B524550ULL;
};

long long wholeBlocksFor(double seconds, double sampleRate, VstInt32 blockSize) {
  const auto frames = static_cast<long long>(std::ceil(seconds * sampleRate));
  return RoundUp<long long>(frames, blockSize);
}

void scaleToPeak(StereoSignal& signal, float peak) {
  float highest = 0.0f;
  for (const std::vector<float>* channel : {&signal.left, &signal.right}) {
    for (const float sample : *channel) {
      highest = std::max(highest, std::fabs(sample));
    }
  }
  if (highest > 0.0f) {
    for (std::vector<float>* channel : {&signal.left, &signal.right}) {
      for (float& sample : *channel) {
        sample *= peak / highest;
      }
    }
  }
}

void fillMusic(StereoSignal& signal, double sampleRate) {
  WhiteNoise noise;
  // Uniform noise in [-a, a) has an RMS of a / sqrt(3).
  const double noiseAmplitude = kMusicNoiseRms * std::sqrt(3.0);
  // The noise is added after scaling the sines, so its level is what it says and the sum still
  // peaks at kMusicPeak at most.
  for (long long i = 0; i < signal.frames(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    double left = 0.0, right = 0.0;
    for (const Partial& partial : kMusicPartials) {
      left += partial.amplitude * std::sin(2.0 * kPi * partial.frequency * t + partial.leftPhase);
      right += partial.amplitude * std::sin(2.0 * kPi * partial.frequency * t + partial.rightPhase);
    }
    signal.left[i] = static_cast<float>(left);
    signal.right[i] = static_cast<float>(right);
  }
  scaleToPeak(signal, kMusicPeak - static_cast<float>(noiseAmplitude));
  for (long long i = 0; i < signal.frames(); ++i) {
    signal.left[i] += static_cast<float>(noiseAmplitude * noise.next());
    signal.right[i] += static_cast<float>(noiseAmplitude * noise.next());
  }
}

void fillSquare(StereoSignal& signal, double sampleRate) {
  const double period = sampleRate / kSquareFrequency;
  for (long long i = 0; i < signal.frames(); ++i) {
    const float level = std::fmod(static_cast<double>(i), period) < period / 2.0 ? 1.0f : -1.0f;
    signal.left[i] = level;
    signal.right[i] = level;
  }
}

}  // namespace

StereoSignal makeStimulus(Stimulus stimulus, double sampleRate, VstInt32 blockSize) {
  StereoSignal signal;
  const long long frames = wholeBlocksFor(1.0, sampleRate, blockSize);
  signal.left.assign(static_cast<std::size_t>(frames), 0.0f);
  signal.right.assign(static_cast<std::size_t>(frames), 0.0f);
  switch (stimulus) {
    case Stimulus::Music:
      fillMusic(signal, sampleRate);
      break;
    case Stimulus::Square:
      fillSquare(signal, sampleRate);
      break;
    case Stimulus::Silence:
      break;
  }
  return signal;
}

}  // namespace kestrum::bench
