// The orders in which hosts in the field set an effect up. Each order must give the audio that
// the common order (effOpen, rate, block size, resume) gives at the same rate; the settings make
// the output depend on the rate, so a rate that was not taken shows.
#include <algorithm>

#include "Validation.h"

namespace kestrum::suite {
namespace {

constexpr int kBlock = 512;

// A reference instance set up in the common order at rate, run over in.
StereoBuffer referenceRun(StereoBuffer& in, float rate, int blockSize = kBlock) {
  Plugin reference;
  reference.start(rate, blockSize);
  reference.useRateSensitiveSettings();
  StereoBuffer out;
  reference.render(in, out, in.frames(), blockSize);
  return out;
}

TEST(HostOrderTest, RateAndBlockSizeBeforeOpen) {
  const float rate = 48000.0f;
  StereoBuffer in = testSignal(framesOf(0.7, rate), rate);
  const StereoBuffer expected = referenceRun(in, rate, 256);

  Plugin plugin;
  plugin.setSampleRate(rate);
  plugin.setBlockSize(256);
  plugin.open();
  plugin.resume();
  plugin.useRateSensitiveSettings();
  StereoBuffer out;
  plugin.render(in, out, in.frames(), 256);

  const int settled = framesOf(kSettleSeconds, rate);
  EXPECT_TRUE(sane(out, 0, out.frames()));
  EXPECT_TRUE(audible(out, settled, out.frames()));
  EXPECT_TRUE(sameAudio(expected, out, settled, out.frames()));
}

TEST(HostOrderTest, ProcessingBeforeAnyResume) {
  const float rate = 44100.0f;
  StereoBuffer in = testSignal(framesOf(0.7, rate), rate);
  const StereoBuffer expected = referenceRun(in, rate);
  const int settled = framesOf(kSettleSeconds, rate);

  // Opened and set up, never resumed.
  Plugin notResumed;
  notResumed.open();
  notResumed.setSampleRate(rate);
  notResumed.setBlockSize(kBlock);
  notResumed.useRateSensitiveSettings();
  StereoBuffer out;
  notResumed.render(in, out, in.frames(), kBlock);
  EXPECT_TRUE(sane(out, 0, out.frames()));
  EXPECT_TRUE(sameAudio(expected, out, settled, out.frames()));

  // Not even opened: the instance runs at the rate and size it starts with (44100 Hz, 1024).
  Plugin untouched;
  untouched.useRateSensitiveSettings();
  StereoBuffer bare;
  untouched.render(in, bare, in.frames(), kBlock);
  EXPECT_TRUE(sane(bare, 0, bare.frames()));
  EXPECT_TRUE(sameAudio(expected, bare, settled, bare.frames()));
}

TEST(HostOrderTest, RateChangeWhileProcessingWithoutSuspend) {
  const float before = 44100.0f;
  const float after = 96000.0f;
  StereoBuffer first = testSignal(framesOf(0.3, before), before, 3);
  StereoBuffer second = testSignal(framesOf(0.7, after), after, 4);
  const StereoBuffer expected = referenceRun(second, after);

  Plugin plugin;
  plugin.start(before, kBlock);
  plugin.useRateSensitiveSettings();
  StereoBuffer out;
  plugin.render(first, out, first.frames(), kBlock);
  EXPECT_TRUE(sane(out, 0, out.frames()));
  plugin.setSampleRate(after);  // no suspend: the host just tells the new rate
  StereoBuffer afterChange;
  plugin.render(second, afterChange, second.frames(), kBlock);

  const int settled = framesOf(kSettleSeconds, after);
  EXPECT_TRUE(sane(afterChange, 0, afterChange.frames()));
  EXPECT_TRUE(audible(afterChange, settled, afterChange.frames()));
  EXPECT_TRUE(sameAudio(expected, afterChange, settled, afterChange.frames()));

  // The comparison can tell the rates apart: the same frames at the old rate sound different.
  Plugin stale;
  stale.start(before, kBlock);
  stale.useRateSensitiveSettings();
  StereoBuffer staleOut;
  stale.render(second, staleOut, second.frames(), kBlock);
  EXPECT_FALSE(sameAudio(expected, staleOut, settled, staleOut.frames()))
      << "the settings do not make the output depend on the rate; this test would prove nothing";
}

TEST(HostOrderTest, SuspendChangeResume) {
  const float before = 44100.0f;
  const float after = 48000.0f;
  StereoBuffer first = testSignal(framesOf(0.3, before), before, 5);
  StereoBuffer second = testSignal(framesOf(0.7, after), after, 6);
  const StereoBuffer expected = referenceRun(second, after, 1024);

  Plugin plugin;
  plugin.start(before, kBlock);
  plugin.useRateSensitiveSettings();
  StereoBuffer out;
  plugin.render(first, out, first.frames(), kBlock);
  plugin.suspend();
  plugin.setSampleRate(after);
  plugin.setBlockSize(1024);
  plugin.resume();
  StereoBuffer afterChange;
  plugin.render(second, afterChange, second.frames(), 1024);

  const int settled = framesOf(kSettleSeconds, after);
  EXPECT_TRUE(sane(out, 0, out.frames()));
  EXPECT_TRUE(sane(afterChange, 0, afterChange.frames()));
  EXPECT_TRUE(sameAudio(expected, afterChange, settled, afterChange.frames()));
}

TEST(HostOrderTest, BlockSizeAndSampleRateAlone) {
  // Some hosts announce the stream with the combined request only. It must be taken as both a
  // rate and a block size, here with blocks longer than the size the instance started with.
  const float rate = 48000.0f;
  const int blockSize = 2048;
  StereoBuffer in = testSignal(framesOf(0.7, rate), rate, 7);
  const StereoBuffer expected = referenceRun(in, rate, blockSize);

  Plugin plugin;
  plugin.open();
  EXPECT_EQ(plugin.dispatch(effSetBlockSizeAndSampleRate, 0, blockSize, nullptr, rate), 1);
  plugin.resume();
  plugin.useRateSensitiveSettings();
  StereoBuffer out;
  plugin.render(in, out, in.frames(), blockSize);

  const int settled = framesOf(kSettleSeconds, rate);
  EXPECT_TRUE(sane(out, 0, out.frames()));
  EXPECT_TRUE(audible(out, settled, out.frames()));
  EXPECT_TRUE(sameAudio(expected, out, settled, out.frames()));
}

TEST(HostOrderTest, SettingsSentAgainWhileProcessingChangeNothing) {
  // Hosts re-send the rate and block size and resume again (at every transport start, some with
  // every block); the same values must not restart the chain.
  const float rate = 44100.0f;
  StereoBuffer in = testSignal(framesOf(0.8, rate), rate, 8);
  const StereoBuffer expected = referenceRun(in, rate);

  Plugin plugin;
  plugin.start(rate, kBlock);
  plugin.useRateSensitiveSettings();
  StereoBuffer out(in.frames());
  for (int at = 0; at < in.frames(); at += kBlock) {
    plugin.setSampleRate(rate);
    plugin.setBlockSize(kBlock);
    plugin.resume();
    plugin.dispatch(effSetBlockSizeAndSampleRate, 0, kBlock, nullptr, rate);
    const int n = std::min(kBlock, in.frames() - at);
    plugin.process(in.pointersAt(at), out.pointersAt(at), n);
  }
  const int settled = framesOf(kSettleSeconds, rate);
  EXPECT_TRUE(sane(out, 0, out.frames()));
  EXPECT_TRUE(sameAudio(expected, out, settled, out.frames()));
}

}  // namespace
}  // namespace kestrum::suite

namespace kestrum::suite {
namespace {

// Restarts before the first block (LMMS sets the rate again and suspends and resumes before it
// plays; other hosts change the rate from their default) must not change how a program sounds:
// the level detector's window follows the program's model whatever the order. The FR band is
// off: its noise, seeded from the time of day, would differ between instances.
TEST(HostOrderTest, RestartsBeforeTheFirstBlockLeaveTheSoundAlone) {
  const float rate = 44100.0f;
  struct Order {
    const char* name;
    void (*setUp)(Plugin&, float rate);
  };
  const Order orders[] = {
      {"open, size, rate, resume, suspend, rate, resume",
       [](Plugin& p, float r) {
         p.open();
         p.setBlockSize(kBlock);
         p.setSampleRate(r);
         p.resume();
         p.suspend();
         p.setSampleRate(r);
         p.resume();
       }},
      {"another rate first", [](Plugin& p, float r) {
         p.setSampleRate(48000.0f);
         p.start(r, kBlock);
       }},
  };
  const auto run = [&](VstInt32 program, StereoBuffer& in, void (*setUp)(Plugin&, float)) {
    Plugin plugin;
    plugin.setProgram(program);
    plugin.setParameter(kFrGain, 0.0f);
    setUp(plugin, rate);
    StereoBuffer out;
    plugin.render(in, out, in.frames(), kBlock);
    return out;
  };
  for (VstInt32 program : {0, 10, 19}) {
    SCOPED_TRACE(programName(program));
    StereoBuffer in = testSignal(framesOf(0.8, rate), rate, 9, 0.5);
    const StereoBuffer expected = run(program, in, [](Plugin& p, float r) { p.start(r, kBlock); });
    for (const Order& order : orders) {
      SCOPED_TRACE(order.name);
      const StereoBuffer out = run(program, in, order.setUp);
      // The reference switches 70 ms in, and a level window reaches back up to 0.2 s.
      EXPECT_TRUE(sameAudio(expected, out, framesOf(0.5, rate), out.frames()));
    }
  }
}

}  // namespace
}  // namespace kestrum::suite
