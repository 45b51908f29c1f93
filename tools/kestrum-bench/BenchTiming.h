// The timed loops: the fastest of several runs for a case's cost per frame, and block-by-block
// times over a long silence for its cost over time.
#pragma once

#include <vector>

#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchSignal.h"
#include "kestrum-bench/BenchedEffect.h"

namespace kestrum::bench {

// Whole blocks covering the seconds at the rate; at least one.
long long blocksFor(double seconds, double sampleRate, VstInt32 blockSize);

// Block times of a run, in seconds per block.
struct BlockTimes {
  double median = 0.0;
  double p999 = 0.0;   // the 99.9th percentile (nearest rank)
  double worst = 0.0;  // the slowest block
};

// Of consecutive runs of blocksPerRun blocks each (a shorter last one counts too), each run's
// block times; of each figure, the lowest any run gave (so median <= p999 <= worst still). A
// cost of the effect's own (a switch that takes long) shows in every run; another process
// taking the processor shows in some.
BlockTimes quietestBlocks(const std::vector<double>& blockSeconds, long long blocksPerRun);

struct Throughput {
  // The fastest of the timed runs as a whole: other work on the machine only ever adds time.
  double bestRunNsPerFrame = 0.0;
  // The median block of all runs: on a busy machine, where every run of some length is
  // interrupted, the blocks that were not still give the effect's own cost.
  double medianBlockNsPerFrame = 0.0;
  BlockTimes blocks;
};

// The warm-up, then options.repeat runs of options.seconds each, every block timed. A case
// with parameter changes makes them between blocks, outside the timed blocks.
Throughput measureThroughput(BenchedEffect& effect, const StereoSignal& signal, const BenchCase& benchCase,
                             const BenchOptions& options);

// What --play-only does for callgrind: the warm-up, then options.seconds of the case's blocks,
// untimed, inside countedBlocks (the function callgrind collects in).
void playCounted(BenchedEffect& effect, const StereoSignal& signal, const BenchCase& benchCase,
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

// Real-time factor: how many times faster than the audio plays at the rate.
double realTimeFactor(double nsPerFrame, double sampleRate);

}  // namespace kestrum::bench
