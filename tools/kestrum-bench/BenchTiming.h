// The timed loops: the fastest of several runs for a case's cost per frame, and block-by-block
// times over a long silence for its cost over time.
#pragma once

#include <vector>

#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchSignal.h"
#include "kestrum-bench/BenchedEffect.h"

namespace kestrum::bench {

// Whole blocks covering the seconds at kSampleRate; at least one.
long long blocksFor(double seconds, VstInt32 blockSize);

struct Throughput {
  // The fastest of the timed runs as a whole: other work on the machine only ever adds time.
  double bestRunNsPerFrame = 0.0;
  // The median block of all runs: on a busy machine, where every run of some length is
  // interrupted, the blocks that were not still give the effect's own cost.
  double medianBlockNsPerFrame = 0.0;
};

// The warm-up, then options.repeat runs of options.seconds each, every block timed.
Throughput measureThroughput(BenchedEffect& effect, const StereoSignal& signal, bool mono,
                             const BenchOptions& options);

// Median block times, per frame: medians, so a block that waited for another process on the
// machine does not count.
struct CostOverTime {
  double silenceNsPerFrame = 0.0;     // the whole silence
  double firstTenthNsPerFrame = 0.0;  // the silence's first tenth
  double lastTenthNsPerFrame = 0.0;   // and its last tenth

  double lastToFirst() const { return lastTenthNsPerFrame / firstTenthNsPerFrame; }
};

// Plays the loud signal for the warm-up time, then options.flatSeconds of silence, timing
// every block of the silence.
CostOverTime costOverSilence(BenchedEffect& effect, const StereoSignal& loud, const BenchOptions& options);

// The median block time of all blocks, of the first tenth and of the last tenth of them (at
// least one block each).
struct BlockMedians {
  double all = 0.0;
  double firstTenth = 0.0;
  double lastTenth = 0.0;
};
BlockMedians blockMedians(const std::vector<double>& blockSeconds);

// Real-time factor: how many times faster than the audio plays.
double realTimeFactor(double nsPerFrame);

}  // namespace kestrum::bench
