// The audio itself: silence stays (almost) silent, non-finite and absurd input never poisons the
// output, full-scale square waves through every model, every block size from 0 to 8192 frames
// whatever size was announced, the usual sample rates changed while processing, suspends and
// resumes between blocks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Validation.h"

namespace kestrum::suite {
namespace {

constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;
const float kRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

TEST(AudioTest, SilenceInGivesSilenceOut) {
  // The noise floor of the default program is about -120 dBFS: silence in stays below -90 dBFS
  // at every rate once the start-up has died away (half a second; see the thump below).
  for (float rate : kRates) {
    Plugin plugin;
    plugin.start(rate, kBlock);
    const int frames = framesOf(1.5, rate);
    StereoBuffer in(frames), out;
    plugin.render(in, out, frames, kBlock);
    EXPECT_TRUE(sane(out, 0, frames)) << rate << " Hz";
    EXPECT_TRUE(quiet(out, framesOf(0.5, rate), frames, -90.0)) << rate << " Hz";
  }
}

// Each fade-in (after creation, a suspend, a rate change or a setting change that fades) starts
// the chain at rest, so the output high-pass does not turn the curves' constant offset into a
// low-frequency thump; at high rates too, where a chain run into rest within one block could not
// get there.
TEST(AudioTest, SettingChangeOnSilenceMakesNoThump) {
  for (const float rate : {44100.0f, 96000.0f, 192000.0f}) {
    Plugin plugin;
    plugin.start(rate, kBlock);
    const int frames = framesOf(1.0, rate);
    StereoBuffer in(frames), before, after;
    plugin.render(in, before, frames, kBlock);
    plugin.setParameter(kDrive, 0.6f);
    plugin.render(in, after, frames, kBlock);
    EXPECT_TRUE(quiet(after, 0, frames, -90.0)) << rate << " Hz";
  }
}

TEST(AudioTest, SignalThenSilenceDiesAway) {
  // After loud signal the output returns to the noise floor: no stuck DC, no self-oscillation.
  const float rate = 44100.0f;
  for (int model = 0; model < kModelCount; ++model) {
    Plugin plugin;
    plugin.start(rate, kBlock);
    plugin.setParameter(kDrive, 0.75f);
    plugin.setModel(model);
    const int loud = framesOf(0.5, rate);
    const int frames = loud + framesOf(1.5, rate);
    StereoBuffer in = testSignal(frames, rate, 80 + model, 1.0);
    for (int c = 0; c < 2; ++c) {
      std::fill(in.channel(c) + loud, in.channel(c) + frames, 0.0f);
    }
    StereoBuffer out;
    plugin.render(in, out, frames, kBlock);
    EXPECT_TRUE(sane(out, 0, frames)) << "model " << model;
    EXPECT_TRUE(quiet(out, frames - framesOf(0.5, rate), frames, -90.0)) << "model " << model;
  }
}

TEST(AudioTest, NonFiniteAndAbsurdInputNeverPoisonsTheOutput) {
  // Blocks of NaN, infinities, denormals and absurdly large samples among normal audio. A host
  // may expect at most one bad block after its input is finite again; this plug-in takes
  // non-finite samples as silence and clamps samples beyond +-32, so its output is finite
  // throughout and equals what that cleaned input gives.
  const float rate = 44100.0f;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const int blocks = 120;
  const int frames = blocks * kBlock;
  StereoBuffer dirty = testSignal(frames, rate, 90, 0.5);
  StereoBuffer cleaned = dirty;
  Rng rng(91);
  std::vector<bool> bad(blocks, false);
  for (int block = 30; block < blocks; block += 6) {
    const int kind = (block / 6) % 7;
    bad[block] = kind < 4;
    for (int c = 0; c < 2; ++c) {
      float* d = dirty.channel(c) + block * kBlock;
      float* k = cleaned.channel(c) + block * kBlock;
      for (int i = 0; i < kBlock; ++i) {
        switch (kind) {
          case 0:
            d[i] = kNaN;
            k[i] = 0.0f;
            break;
          case 1:
            d[i] = c == 0 ? kInf : -kInf;
            k[i] = 0.0f;
            break;
          case 2:
            if (rng.below(7) == 0) {
              d[i] = rng.below(2) ? kNaN : -kInf;
              k[i] = 0.0f;
            }
            break;
          case 3:
            d[i] = i % 2 ? 1e30f : -std::numeric_limits<float>::max();
            k[i] = i % 2 ? 32.0f : -32.0f;
            break;
          case 4:
            d[i] = k[i] = std::numeric_limits<float>::denorm_min() * static_cast<float>(i % 5);
            break;
          case 5:
            d[i] = k[i] = (i / 20) % 2 ? 1.0f : -1.0f;  // full-scale square
            break;
          default:
            d[i] = k[i] = i % 2 ? 32.0f : -32.0f;  // the largest sample taken as it is
            break;
        }
      }
    }
  }
  Plugin reference, plugin;
  reference.start(rate, kBlock);
  plugin.start(rate, kBlock);
  StereoBuffer expected, out(frames);
  reference.render(cleaned, expected, frames, kBlock);
  int badBlocksAfterFiniteInput = 0;
  for (int block = 0; block < blocks; ++block) {
    plugin.process(dirty.pointersAt(block * kBlock), out.pointersAt(block * kBlock), kBlock);
    const bool finite = measure(out, block * kBlock, (block + 1) * kBlock).finite;
    if (!finite && block > 0 && !bad[block] && !bad[block - 1]) {
      ++badBlocksAfterFiniteInput;
    }
    EXPECT_TRUE(sane(out, block * kBlock, (block + 1) * kBlock)) << "block " << block;
  }
  EXPECT_TRUE(counted(badBlocksAfterFiniteInput == 0));
  EXPECT_TRUE(sameAudio(expected, out, framesOf(kSettleSeconds, rate), frames));
}

TEST(AudioTest, HotInputWithEveryGainUpStaysFiniteAndComesBack) {
  // Drive and a wide EQ 1 at +36 dB each, and square waves at the host-sample limit: the level
  // detector of every model runs away. The output must stay finite and, once the input is back
  // to normal, be normal sound again.
  const float rate = 44100.0f;
  const int hot = framesOf(1.0, rate);
  const int frames = hot + framesOf(1.0, rate);
  for (int model : {1, 4, 8}) {
    Plugin plugin;
    plugin.start(rate, kBlock);
    plugin.setParameter(kDrive, 1.0f);
    plugin.setParameter(3, 1.0f);  // EQ 1 Gain +36 dB
    plugin.setParameter(4, 1.0f);  // EQ 1 Q 25 octaves
    plugin.setModel(model);
    StereoBuffer in = testSignal(frames, rate, 85 + model);
    for (int i = 0; i < hot; ++i) {
      in.channel(0)[i] = (i / 232) % 2 ? 32.0f : -32.0f;
      in.channel(1)[i] = (i / 97) % 2 ? -32.0f : 32.0f;
    }
    StereoBuffer out;
    plugin.render(in, out, frames, kBlock);
    EXPECT_TRUE(sane(out, 0, hot, kHardOutputBound)) << "model " << model;
    const int back = hot + framesOf(0.5, rate);
    EXPECT_TRUE(sane(out, hot, frames)) << "model " << model;
    EXPECT_TRUE(audible(out, back, frames)) << "model " << model;
  }
}

TEST(AudioTest, FullScaleSquareWavesThroughEveryModel) {
  const float rate = 44100.0f;
  const int frames = framesOf(0.5, rate);
  for (int model = 0; model < kModelCount; ++model) {
    for (float drive : {0.5f, 1.0f}) {
      Plugin plugin;
      plugin.start(rate, kBlock);
      plugin.setParameter(kDrive, drive);
      plugin.setModel(model);
      StereoBuffer in(frames);
      for (int i = 0; i < frames; ++i) {
        in.channel(0)[i] = std::sin(2.0 * kPi * 60.0 * i / rate) >= 0.0 ? 1.0f : -1.0f;
        in.channel(1)[i] = std::sin(2.0 * kPi * 5000.0 * i / rate) >= 0.0 ? 1.0f : -1.0f;
      }
      StereoBuffer out;
      plugin.render(in, out, frames, kBlock);
      EXPECT_TRUE(sane(out, 0, frames)) << "model " << model << " drive " << drive;
      EXPECT_TRUE(audible(out, framesOf(kSettleSeconds, rate), frames)) << "model " << model << " drive " << drive;
    }
  }
}

// Block sizes for the sweep: every size to 1024, then a dense sweep to 8192 with the sizes
// around the powers of two; a block of 0 frames every tenth block.
std::vector<int> sweepSizes() {
  std::vector<int> sizes;
  for (int n = 1; n <= 1024; ++n) {
    sizes.push_back(n);
  }
  for (int n = 1061; n < 8192; n += 37) {
    sizes.push_back(n);
  }
  for (int n : {2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192}) {
    sizes.push_back(n);
  }
  std::vector<int> withEmpty;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i % 10 == 0) {
      withEmpty.push_back(0);
    }
    withEmpty.push_back(sizes[i]);
  }
  return withEmpty;
}

// Runs the sweep over in, each block in a buffer of its own with guard samples behind it,
// alternately in place; mono hands the left input buffer to both inputs.
void sweep(Plugin& plugin, StereoBuffer& in, StereoBuffer& out, const std::vector<int>& sizes, bool mono) {
  constexpr int kGuard = 16;
  constexpr float kGuardValue = 7777.0f;
  int at = 0;
  for (std::size_t b = 0; b < sizes.size(); ++b) {
    const int n = sizes[b];
    StereoBuffer block(n + kGuard, kGuardValue);
    for (int c = 0; c < 2; ++c) {
      std::copy(in.channel(c) + at, in.channel(c) + at + n, block.channel(c));
    }
    const bool inPlace = b % 2 == 1;
    StereoBuffer result(n + kGuard, kGuardValue);
    float* inputs[2] = {block.channel(0), mono ? block.channel(0) : block.channel(1)};
    if (inPlace) {
      plugin.process(inputs, block.pointers(), n);
    } else {
      plugin.process(inputs, result.pointers(), n);
    }
    const StereoBuffer& got = inPlace ? block : result;
    for (int c = 0; c < 2; ++c) {
      const bool guarded = std::all_of(got.channel(c) + n, got.channel(c) + n + kGuard,
                                       [](float s) { return s == kGuardValue; });
      ASSERT_TRUE(counted(guarded)) << "a block of " << n << " frames wrote past its end";
      std::copy(got.channel(c), got.channel(c) + n, out.channel(c) + at);
    }
    ASSERT_TRUE(sane(out, at, at + n)) << "block of " << n << " frames";
    at += n;
  }
}

TEST(AudioTest, EveryBlockSizeFromZeroTo8192) {
  // Announced: 512 frames. Most blocks are larger; the result must not depend on the split.
  const float rate = 44100.0f;
  const std::vector<int> sizes = sweepSizes();
  int frames = 0;
  for (int n : sizes) {
    frames += n;
  }
  StereoBuffer in = testSignal(frames, rate, 100);
  Plugin reference, plugin;
  reference.start(rate, kBlock);
  plugin.start(rate, kBlock);
  StereoBuffer expected, out(frames);
  reference.render(in, expected, frames, kBlock);
  sweep(plugin, in, out, sizes, false);
  EXPECT_TRUE(sameAudio(expected, out, framesOf(kSettleSeconds, rate), frames));
}

TEST(AudioTest, EveryBlockSizeWithOneBufferForBothInputs) {
  const float rate = 44100.0f;
  std::vector<int> sizes;
  for (int n = 0; n <= 8192; n += n < 1024 ? 3 : 101) {
    sizes.push_back(n);
  }
  int frames = 0;
  for (int n : sizes) {
    frames += n;
  }
  StereoBuffer in(frames);
  TestSignal(rate, 0.25, 101).fillMono(in, 0, frames);
  Plugin reference, plugin;
  reference.start(rate, kBlock);
  plugin.start(rate, kBlock);
  StereoBuffer expected, out(frames);
  reference.render(in, expected, frames, kBlock);
  sweep(plugin, in, out, sizes, true);
  EXPECT_TRUE(sameAudio(expected, out, framesOf(kSettleSeconds, rate), frames));
}

TEST(AudioTest, SampleRatesChangedWhileProcessing) {
  // From rate to rate, alternately told while processing and between a suspend and a resume;
  // after each change the output is what a new instance at that rate gives.
  const float order[] = {44100.0f, 22050.0f, 192000.0f, 48000.0f, 96000.0f, 44100.0f, 192000.0f, 22050.0f};
  Plugin plugin;
  plugin.start(order[0], kBlock);
  plugin.useRateSensitiveSettings();
  for (std::size_t step = 0; step < sizeof order / sizeof order[0]; ++step) {
    const float rate = order[step];
    if (step > 0) {
      if (step % 2 == 0) {
        plugin.suspend();
        plugin.setSampleRate(rate);
        plugin.resume();
      } else {
        plugin.setSampleRate(rate);
      }
    }
    const int frames = framesOf(0.6, rate);
    StereoBuffer in = testSignal(frames, rate, 110 + step);
    Plugin reference;
    reference.start(rate, kBlock);
    reference.useRateSensitiveSettings();
    StereoBuffer expected, out;
    reference.render(in, expected, frames, kBlock);
    plugin.render(in, out, frames, kBlock);
    const int settled = framesOf(kSettleSeconds, rate);
    EXPECT_TRUE(sane(out, 0, frames)) << rate << " Hz";
    EXPECT_TRUE(audible(out, settled, frames)) << rate << " Hz";
    EXPECT_TRUE(sameAudio(expected, out, settled, frames)) << rate << " Hz (step " << step << ")";
  }
}

TEST(AudioTest, SuspendAndResumeBetweenBlocks) {
  // Each resume after a suspend starts from silence and fades in over 50 ms: no click, and the
  // signal is back soon after.
  const float rate = 44100.0f;
  const int stretch = framesOf(0.15, rate);
  Plugin plugin;
  plugin.start(rate, kBlock);
  TestSignal signal(rate, 0.5, 120);
  StereoBuffer in(stretch), out(stretch);
  for (int cycle = 0; cycle < 12; ++cycle) {
    signal.fill(in, 0, stretch);
    plugin.render(in, out, stretch, kBlock);
    ASSERT_TRUE(sane(out, 0, stretch)) << "cycle " << cycle;
    if (cycle > 0) {
      EXPECT_TRUE(quiet(out, 0, 4, -50.0)) << "the output jumps in after resume " << cycle;
      EXPECT_TRUE(audible(out, framesOf(0.06, rate), stretch)) << "cycle " << cycle;
    }
    plugin.suspend();
    if (cycle % 3 == 1) {
      plugin.suspend();  // a second suspend changes nothing
    }
    plugin.resume();
  }
}

}  // namespace
}  // namespace kestrum::suite
