// The inputs kestrum-bench plays: made once, before any timing, and looped.
#pragma once

#include <vector>

#include "frame/DAEffect.h"
#include "kestrum-bench/BenchCases.h"

namespace kestrum::bench {

// The music stimulus peaks here (-12 dBFS), the level of a track before a mix bus.
constexpr float kMusicPeak = 0.25f;
// Its noise: white, about -60 dBFS RMS.
constexpr double kMusicNoiseRms = 0.001;
constexpr double kSquareFrequency = 100.0;

struct StereoSignal {
  std::vector<float> left;
  std::vector<float> right;

  long long frames() const { return static_cast<long long>(left.size()); }
};

// At least one second of the stimulus, rounded up to whole blocks, so blocks can be handed to
// the effect straight from the buffers and the loop never needs a short block. The same
// arguments give the same samples every time.
StereoSignal makeStimulus(Stimulus stimulus, double sampleRate, VstInt32 blockSize);

}  // namespace kestrum::bench
