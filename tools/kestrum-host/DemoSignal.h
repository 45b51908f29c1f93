// The sound kestrum-host render plays when given no input: a small riff in A minor at 120 beats
// per minute (a plucked bass line, chord stabs spread across the stereo field, a kick drum),
// first played softly and then hard, so the saturation's dependence on level can be heard.
// Made from arithmetic alone: the same rate and length give the same samples every time.
#pragma once

#include <vector>

namespace kestrum::cli {

// The demo's loudest sample: -6 dBFS, in the loud half.
constexpr float kDemoPeak = 0.5f;
// The soft half is played this much softer (about -16 dB) before the whole is scaled to kDemoPeak.
constexpr double kDemoSoftVelocity = 0.16;
constexpr double kDemoDefaultSeconds = 8.0;

// seconds * sampleRate stereo frames, interleaved; the soft half first.
std::vector<float> makeDemoSignal(double sampleRate, double seconds);

}  // namespace kestrum::cli
