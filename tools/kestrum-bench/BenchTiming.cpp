/*
 * Times an effect's blocks in two ways. Runs of whole blocks give a case's cost per frame, both as
 * the fastest run and as the median block. A long silence after loud input gives medians over its
 * first and last tenths, which show whether the cost drifts. playBlocks is the single loop under
 * both, and under the untimed loop for instruction counting; it reads the clock once per block and
 * flips the case's change every changeEvery blocks. Seconds per block become nanoseconds per frame
 * only at the end.
 */
#include "kestrum-bench/BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kestrum::bench {
namespace {

using Clock = std::chrono::steady_clock;

// How a case's blocks are played: mono or stereo, and every how many blocks its parameter change
// comes (0: never).
struct Playing {
  bool mono = false;
  long long changeEvery = 0;
};

// Drive changes and a switched parameter share one period of kChangeSeconds.
Playing playingOf(const BenchCase& benchCase, const BenchOptions& options) {
  Playing playing;
  playing.mono = benchCase.mono;
  if (benchCase.driveChanges || benchCase.switched.parameter != nullptr) {
    playing.changeEvery = blocksFor(kChangeSeconds, options.sampleRate, options.blockSize);
  }
  return playing;
}

// Plays `blocks` blocks, storing each one's time from `times` on (nullptr: untimed); answers
// the time of all blocks together. One clock reading per block: each block's end is the next
// one's start, unless a parameter change came between them.
double playBlocks(BenchedEffect& effect, const StereoSignal& signal, const Playing& playing, long long blocks,
                  double* times) {
  double total = 0.0;
  Clock::time_point blockStart = Clock::now();
  for (long long block = 0; block < blocks; ++block) {
    // Block 0 counts, so the first change comes before the first block; the clock is read again
    // after it so the setParameter calls stay out of the next block's time.
    if (playing.changeEvery > 0 && block % playing.changeEvery == 0) {
      effect.toggleChange();
      blockStart = Clock::now();
    }
    effect.playBlock(signal, playing.mono);
    // Untimed play reads no clock after the first and answers 0.
    if (times != nullptr) {
      const Clock::time_point blockEnd = Clock::now();
      times[block] = std::chrono::duration<double>(blockEnd - blockStart).count();
      total += times[block];
      blockStart = blockEnd;
    }
  }
  return total;
}

// E.g. 0.0512 s over 1000 blocks of 512 frames is 51.2 ms over 512000 frames: 100 ns per frame.
double nanosecondsPerFrame(double seconds, long long blocks, VstInt32 blockSize) {
  return seconds * 1e9 / static_cast<double>(blocks * blockSize);
}

// Takes its argument by value because nth_element reorders it; for an even count it answers the
// upper middle value, index 2 of 4.
double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

long long blocksFor(double seconds, double sampleRate, VstInt32 blockSize) {
  // Rounds to the nearest whole block: 0.5 s at 48000 Hz in 256-frame blocks is 93.75, giving 94,
  // and a tiny time still gives 1.
  return std::max(1LL, static_cast<long long>(std::llround(seconds * sampleRate / blockSize)));
}

BlockTimes quietestBlocks(const std::vector<double>& blockSeconds, long long blocksPerRun) {
  if (blockSeconds.empty()) {
    return {};
  }
  constexpr double kNone = std::numeric_limits<double>::infinity();
  BlockTimes quietest{kNone, kNone, kNone};
  const auto runLength = static_cast<std::size_t>(std::max(1LL, blocksPerRun));
  std::vector<double> run;
  for (std::size_t first = 0; first < blockSeconds.size(); first += runLength) {
    const auto begin = blockSeconds.begin() + static_cast<std::ptrdiff_t>(first);
    run.assign(begin, begin + static_cast<std::ptrdiff_t>(std::min(runLength, blockSeconds.size() - first)));
    std::sort(run.begin(), run.end());
    // Nearest rank: ceil(0.999 n), worked out in integers.
    const std::size_t rank = run.size() - run.size() / 1000;
    quietest.median = std::min(quietest.median, run[run.size() / 2]);
    quietest.p999 = std::min(quietest.p999, run[rank - 1]);
    quietest.worst = std::min(quietest.worst, run.back());
  }
  return quietest;
}

Throughput measureThroughput(BenchedEffect& effect, const StereoSignal& signal, const BenchCase& benchCase,
                             const BenchOptions& options) {
  const VstInt32 blockSize = effect.blockSize();
  const Playing playing = playingOf(benchCase, options);
  playBlocks(effect, signal, playing, blocksFor(kWarmUpSeconds, options.sampleRate, blockSize), nullptr);
  const long long blocks = blocksFor(options.seconds, options.sampleRate, blockSize);
  // Allocated before any block is timed: the timed loop only stores.
  std::vector<double> blockSeconds(static_cast<std::size_t>(blocks * options.repeat));
  double fastest = std::numeric_limits<double>::infinity();
  for (int run = 0; run < options.repeat; ++run) {
    fastest = std::min(fastest, playBlocks(effect, signal, playing, blocks, &blockSeconds[run * blocks]));
  }
  Throughput throughput;
  throughput.bestRunNsPerFrame = nanosecondsPerFrame(fastest, blocks, blockSize);
  // The median block over every run, divided by one block's frames.
  throughput.medianBlockNsPerFrame = nanosecondsPerFrame(blockMedians(blockSeconds).all, 1, blockSize);
  throughput.blocks = quietestBlocks(blockSeconds, blocks);
  return throughput;
}

// Never inlined, and outside the unnamed namespace: callgrind finds it by this name.
__attribute__((noinline)) void countedBlocks(BenchedEffect& effect, const StereoSignal& signal,
                                             const Playing& playing, long long blocks) {
  playBlocks(effect, signal, playing, blocks, nullptr);
}

void playCounted(BenchedEffect& effect, const StereoSignal& signal, const BenchCase& benchCase,
                 const BenchOptions& options) {
  const Playing playing = playingOf(benchCase, options);
  playBlocks(effect, signal, playing, blocksFor(kWarmUpSeconds, options.sampleRate, effect.blockSize()), nullptr);
  countedBlocks(effect, signal, playing, blocksFor(options.seconds, options.sampleRate, effect.blockSize()));
}

CostOverTime costOverSilence(BenchedEffect& effect, const StereoSignal& loud, const BenchOptions& options) {
  const VstInt32 blockSize = effect.blockSize();
  const StereoSignal silence = makeStimulus(Stimulus::Silence, options.sampleRate, blockSize);
  // The warm-up plays the loud signal in stereo with no changes, whatever the case asks, so the
  // timed silence comes straight after loud input.
  playBlocks(effect, loud, Playing{}, blocksFor(kWarmUpSeconds, options.sampleRate, blockSize), nullptr);

  std::vector<double> blockSeconds(
      static_cast<std::size_t>(blocksFor(options.flatSeconds, options.sampleRate, blockSize)));
  playBlocks(effect, silence, Playing{}, static_cast<long long>(blockSeconds.size()), blockSeconds.data());
  const BlockMedians medians = blockMedians(blockSeconds);
  CostOverTime cost;
  cost.silenceNsPerFrame = nanosecondsPerFrame(medians.all, 1, blockSize);
  cost.firstTenthNsPerFrame = nanosecondsPerFrame(medians.firstTenth, 1, blockSize);
  cost.lastTenthNsPerFrame = nanosecondsPerFrame(medians.lastTenth, 1, blockSize);
  return cost;
}

BlockMedians blockMedians(const std::vector<double>& blockSeconds) {
  if (blockSeconds.empty()) {
    return {};
  }
  // A tenth is at least one block: 25 blocks give 2, 5 blocks give 1.
  const auto tenth = static_cast<std::ptrdiff_t>(std::max<std::size_t>(1, blockSeconds.size() / 10));
  BlockMedians medians;
  medians.all = median(blockSeconds);
  medians.firstTenth = median(std::vector<double>(blockSeconds.begin(), blockSeconds.begin() + tenth));
  medians.lastTenth = median(std::vector<double>(blockSeconds.end() - tenth, blockSeconds.end()));
  return medians;
}

double realTimeFactor(double nsPerFrame, double sampleRate) {
  // At 48000 Hz a frame lasts about 20833 ns, so 100 ns per frame gives about 208; zero or less
  // gives 0.
  return nsPerFrame > 0.0 ? 1e9 / sampleRate / nsPerFrame : 0.0;
}

}  // namespace kestrum::bench
