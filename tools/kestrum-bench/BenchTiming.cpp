#include "kestrum-bench/BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kestrum::bench {
namespace {

using Clock = std::chrono::steady_clock;

void playUntimed(BenchedEffect& effect, const StereoSignal& signal, bool mono, long long blocks) {
  for (long long block = 0; block < blocks; ++block) {
    effect.playBlock(signal, mono);
  }
}

// Plays `blocks` blocks, storing each one's time from `times` on; answers the whole run's time.
// One clock reading per block: each block's end is the next one's start.
double playTimed(BenchedEffect& effect, const StereoSignal& signal, bool mono, long long blocks, double* times) {
  const Clock::time_point start = Clock::now();
  Clock::time_point blockStart = start;
  for (long long block = 0; block < blocks; ++block) {
    effect.playBlock(signal, mono);
    const Clock::time_point blockEnd = Clock::now();
    times[block] = std::chrono::duration<double>(blockEnd - blockStart).count();
    blockStart = blockEnd;
  }
  return std::chrono::duration<double>(blockStart - start).count();
}

double nanosecondsPerFrame(double seconds, long long blocks, VstInt32 blockSize) {
  return seconds * 1e9 / static_cast<double>(blocks * blockSize);
}

double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

long long blocksFor(double seconds, VstInt32 blockSize) {
  return std::max(1LL, static_cast<long long>(std::llround(seconds * kSampleRate / blockSize)));
}

Throughput measureThroughput(BenchedEffect& effect, const StereoSignal& signal, bool mono,
                             const BenchOptions& options) {
  const VstInt32 blockSize = effect.blockSize();
  playUntimed(effect, signal, mono, blocksFor(kWarmUpSeconds, blockSize));
  const long long blocks = blocksFor(options.seconds, blockSize);
  // Allocated before any block is timed: the timed loop only stores.
  std::vector<double> blockSeconds(static_cast<std::size_t>(blocks * options.repeat));
  double fastest = std::numeric_limits<double>::infinity();
  for (int run = 0; run < options.repeat; ++run) {
    fastest = std::min(fastest, playTimed(effect, signal, mono, blocks, &blockSeconds[run * blocks]));
  }
  Throughput throughput;
  throughput.bestRunNsPerFrame = nanosecondsPerFrame(fastest, blocks, blockSize);
  throughput.medianBlockNsPerFrame = nanosecondsPerFrame(blockMedians(blockSeconds).all, 1, blockSize);
  return throughput;
}

CostOverTime costOverSilence(BenchedEffect& effect, const StereoSignal& loud, const BenchOptions& options) {
  const VstInt32 blockSize = effect.blockSize();
  const StereoSignal silence = makeStimulus(Stimulus::Silence, kSampleRate, blockSize);
  playUntimed(effect, loud, false, blocksFor(kWarmUpSeconds, blockSize));

  std::vector<double> blockSeconds(static_cast<std::size_t>(blocksFor(options.flatSeconds, blockSize)));
  playTimed(effect, silence, false, static_cast<long long>(blockSeconds.size()), blockSeconds.data());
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
  const auto tenth = static_cast<std::ptrdiff_t>(std::max<std::size_t>(1, blockSeconds.size() / 10));
  BlockMedians medians;
  medians.all = median(blockSeconds);
  medians.firstTenth = median(std::vector<double>(blockSeconds.begin(), blockSeconds.begin() + tenth));
  medians.lastTenth = median(std::vector<double>(blockSeconds.end() - tenth, blockSeconds.end()));
  return medians;
}

double realTimeFactor(double nsPerFrame) { return nsPerFrame > 0.0 ? 1e9 / kSampleRate / nsPerFrame : 0.0; }

}  // namespace kestrum::bench
