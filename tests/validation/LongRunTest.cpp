// A long session: ten minutes of audio at 44.1 kHz (KESTRUM_LONG_RUN_SECONDS), faster than real
// time, with the EQ slowly swept, the drive and output gain moved now and then and the model
// changed every minute. Programme material alternates with fades to digital silence, and the
// last tenth is silence throughout. No sample may be non-finite or out of bounds, the signal
// must come back after every silence. The time per block is printed (a chain that fell into
// denormals in silence would take several times longer per block in the last tenth than in the
// first); kestrum-bench's flat case measures that properly, away from a test's timing. (The
// detector's running sum is checked for drift in the unit tests, which can see it.)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Validation.h"

namespace kestrum::suite {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Where in its 20-second cycle the input is: programme, fading out, or silence.
float cycleGain(double t) {
  const double inCycle = std::fmod(t, 20.0);
  if (inCycle < 12.0) return 1.0f;
  if (inCycle < 16.0) return static_cast<float>(1.0 - (inCycle - 12.0) / 4.0);
  return 0.0f;
}

TEST(LongRunTest, TenMinutesWithSweptSettingsAndModelChanges) {
  constexpr float kRate = 44100.0f;
  constexpr int kBlock = 512;
  const double seconds = longRunSeconds();
  const long blocks = std::max(20L, std::lround(seconds * kRate / kBlock));
  const long silentFrom = blocks - blocks / 10;

  Plugin plugin;
  plugin.start(kRate, kBlock);
  TestSignal signal(kRate, 0.5, 160);
  StereoBuffer in(kBlock), out(kBlock);
  std::vector<double> blockSeconds(static_cast<std::size_t>(blocks));
  long badBlocks = 0;
  long firstBad = -1;
  float firstBadValue = 0.0f;
  double loudSquares = 0.0;
  long loudFrames = 0;
  int quietStretches = 0;
  int model = 0;

  for (long block = 0; block < blocks; ++block) {
    const double t = static_cast<double>(block) * kBlock / kRate;
    // Slow sweeps: each EQ setting follows its own sine of 30 to 200 seconds' period.
    for (VstInt32 index = 2; index <= 13; ++index) {
      const double period = 30.0 + 15.0 * index;
      plugin.setParameter(index, static_cast<float>(0.5 + 0.45 * std::sin(2.0 * kPi * t / period + index)));
    }
    const long blocksPerSecond = std::lround(kRate / kBlock);
    if (block % (45 * blocksPerSecond) == 0 && block > 0) {
      plugin.setParameter(kDrive, static_cast<float>(0.5 + 0.25 * std::sin(t)));
      plugin.setParameter(kOutGain, static_cast<float>(0.5 - 0.1 * std::cos(t)));
    }
    if (block % (60 * blocksPerSecond) == 0 && block > 0) {
      model = (model + 1) % kModelCount;
      plugin.setModel(model);
    }
    if (block % (10 * blocksPerSecond) == 0) {
      plugin.setParameter(kDryGain, block % (20 * blocksPerSecond) == 0 ? 0.0f : 0.3f);
      plugin.hostCallback().clearCalls();
    }

    signal.fill(in, 0, kBlock);
    const float gain = block >= silentFrom ? 0.0f : cycleGain(t);
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < kBlock; ++i) {
        in.channel(c)[i] *= gain;
      }
    }

    const auto begin = std::chrono::steady_clock::now();
    plugin.process(in.pointers(), out.pointers(), kBlock);
    blockSeconds[static_cast<std::size_t>(block)] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    const Extent extent = measure(out, 0, kBlock);
    if (!counted(extent.finite)) {
      if (badBlocks++ == 0) {
        firstBad = block;
        firstBadValue = extent.firstBadValue;
      }
    }
    // Programme well after a change or a silence: the output must carry it.
    const double inCycle = std::fmod(t, 20.0);
    if (block < silentFrom && inCycle >= 2.0 && inCycle < 12.0) {
      loudSquares += extent.sumSquares;
      loudFrames += 2 * kBlock;
    } else if (loudFrames > 0) {
      const double rmsDb = 10.0 * std::log10(std::max(loudSquares / loudFrames, 1e-30));
      EXPECT_TRUE(counted(rmsDb > -50.0)) << "the output went quiet (" << rmsDb << " dBFS) in the programme before "
                                          << t << " s";
      ++quietStretches;
      loudSquares = 0.0;
      loudFrames = 0;
    }
  }
  EXPECT_EQ(badBlocks, 0) << "first at block " << firstBad << ": " << firstBadValue;

  // The fastest block of the first tenth against the fastest of the last (all silence): the
  // minimum is what a block costs when nothing else on the machine got in the way.
  const long tenth = blocks / 10;
  const double first = *std::min_element(blockSeconds.begin(), blockSeconds.begin() + tenth);
  const double last = *std::min_element(blockSeconds.end() - tenth, blockSeconds.end());
  std::printf("long run: %ld blocks, %d programme stretches; fastest block %.1f us in the first tenth, %.1f us in "
              "the last\n",
              blocks, quietStretches, first * 1e6, last * 1e6);

  // And after ten minutes the instance still plays.
  const int frames = framesOf(1.0, kRate);
  StereoBuffer tail = testSignal(frames, kRate, 161), tailOut;
  plugin.render(tail, tailOut, frames, kBlock);
  EXPECT_TRUE(sane(tailOut, 0, frames));
  EXPECT_TRUE(audible(tailOut, framesOf(kSettleSeconds, kRate), frames, -50.0));
}

}  // namespace
}  // namespace kestrum::suite
