// Buffers as real hosts pass them: in place, one buffer for both inputs (a mono source), one
// scratch buffer for both outputs (a host that discards them), single frames, odd sub-blocks
// split at automation points, the accumulating call. Each gives the audio that separate buffers
// in whole blocks give, and nothing is written outside the frames handed over.
#include <algorithm>
#include <vector>

#include "Validation.h"

namespace kestrum::suite {
namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;

class BufferLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frames_ = framesOf(0.6, kRate);
    settled_ = framesOf(kSettleSeconds, kRate);
    input_ = testSignal(frames_, kRate, 21);
    Plugin reference;
    reference.start(kRate, kBlock);
    reference.render(input_, expected_, frames_, kBlock);
    plugin_.start(kRate, kBlock);
  }

  int frames_ = 0;
  int settled_ = 0;
  StereoBuffer input_;
  StereoBuffer expected_;
  Plugin plugin_;
};

TEST_F(BufferLayoutTest, InPlace) {
  StereoBuffer io = input_;
  for (int at = 0; at < frames_; at += kBlock) {
    float** channels = io.pointersAt(at);
    plugin_.process(channels, channels, std::min(kBlock, frames_ - at));
  }
  EXPECT_TRUE(sane(io, 0, frames_));
  EXPECT_TRUE(sameAudio(expected_, io, settled_, frames_));
}

TEST_F(BufferLayoutTest, SwappedBuffersInPlace) {
  // Each output is the other channel's input: every input must be read before an output is written.
  StereoBuffer io = input_;
  for (int at = 0; at < frames_; at += kBlock) {
    float* inputs[2] = {io.channel(0) + at, io.channel(1) + at};
    float* outputs[2] = {io.channel(1) + at, io.channel(0) + at};
    plugin_.process(inputs, outputs, std::min(kBlock, frames_ - at));
  }
  EXPECT_TRUE(sane(io, 0, frames_));
  EXPECT_TRUE(counted(sameChannel(expected_.channel(0), io.channel(1), settled_, frames_)));
  EXPECT_TRUE(counted(sameChannel(expected_.channel(1), io.channel(0), settled_, frames_)));
}

TEST_F(BufferLayoutTest, OneBufferForBothInputs) {
  // A mono source: the host hands the same buffer to both inputs. The result is what a host
  // gets with the same samples in two buffers, and both outputs are the same.
  StereoBuffer mono(frames_);
  TestSignal(kRate, 0.25, 22).fillMono(mono, 0, frames_);
  Plugin reference;
  reference.start(kRate, kBlock);
  StereoBuffer expected;
  reference.render(mono, expected, frames_, kBlock);

  StereoBuffer out(frames_);
  for (int at = 0; at < frames_; at += kBlock) {
    float* inputs[2] = {mono.channel(0) + at, mono.channel(0) + at};
    plugin_.process(inputs, out.pointersAt(at), std::min(kBlock, frames_ - at));
  }
  EXPECT_TRUE(sane(out, 0, frames_));
  EXPECT_TRUE(sameAudio(expected, out, settled_, frames_));
  EXPECT_TRUE(counted(std::equal(out.channel(0), out.channel(0) + frames_, out.channel(1))));
}

TEST_F(BufferLayoutTest, OneScratchBufferForBothOutputs) {
  // A host that does not want the outputs passes one scratch buffer for both. What is left there
  // is one of the two channels, not a mix of them and nothing else.
  std::vector<float> scratch(kBlock);
  StereoBuffer kept(frames_);
  for (int at = 0; at < frames_; at += kBlock) {
    const int n = std::min(kBlock, frames_ - at);
    float* outputs[2] = {scratch.data(), scratch.data()};
    plugin_.process(input_.pointersAt(at), outputs, n);
    std::copy(scratch.begin(), scratch.begin() + n, kept.channel(0) + at);
    std::copy(scratch.begin(), scratch.begin() + n, kept.channel(1) + at);
  }
  EXPECT_TRUE(sane(kept, 0, frames_));
  const bool isLeft = sameChannel(expected_.channel(0), kept.channel(0), settled_, frames_);
  const bool isRight = sameChannel(expected_.channel(1), kept.channel(0), settled_, frames_);
  EXPECT_TRUE(counted(isLeft || isRight)) << "the scratch buffer holds neither channel";
}

TEST_F(BufferLayoutTest, OneBufferForEverything) {
  // A mono track processed in place with one buffer for both inputs and both outputs.
  StereoBuffer mono(frames_);
  TestSignal(kRate, 0.25, 23).fillMono(mono, 0, frames_);
  Plugin reference;
  reference.start(kRate, kBlock);
  StereoBuffer expected;
  reference.render(mono, expected, frames_, kBlock);

  std::vector<float> io(mono.channel(0), mono.channel(0) + frames_);
  for (int at = 0; at < frames_; at += kBlock) {
    float* channels[2] = {io.data() + at, io.data() + at};
    plugin_.process(channels, channels, std::min(kBlock, frames_ - at));
  }
  EXPECT_TRUE(counted(sameChannel(expected.channel(0), io.data(), settled_, frames_)));
  StereoBuffer got(frames_);
  std::copy(io.begin(), io.end(), got.channel(0));
  std::copy(io.begin(), io.end(), got.channel(1));
  EXPECT_TRUE(sane(got, 0, frames_));
}

TEST_F(BufferLayoutTest, SingleFrames) {
  const int frames = framesOf(0.4, kRate);
  StereoBuffer out(frames);
  for (int at = 0; at < frames; ++at) {
    plugin_.process(input_.pointersAt(at), out.pointersAt(at), 1);
  }
  EXPECT_TRUE(sane(out, 0, frames));
  EXPECT_TRUE(sameAudio(expected_, out, settled_, frames));
}

TEST_F(BufferLayoutTest, OddSubBlocksWithGuards) {
  // Sub-blocks of odd and random sizes (0 included), each in a buffer of its own with guard
  // samples after it, alternately in place.
  constexpr int kGuard = 32;
  constexpr float kGuardValue = -12345.0f;
  const int pattern[] = {1, 7, 3, 511, 13, 64, 0, 257, 2, 1023, 5, 17, 0, 129, 31, 700};
  Rng rng(24);
  StereoBuffer out(frames_);
  int at = 0;
  for (int block = 0; at < frames_; ++block) {
    const int wanted = block % 3 == 2 ? rng.below(1500) : pattern[block % (sizeof pattern / sizeof pattern[0])];
    const int n = std::min(wanted, frames_ - at);
    const bool inPlace = block % 2 == 1;
    StereoBuffer in(n + kGuard, kGuardValue);
    StereoBuffer result(n + kGuard, kGuardValue);
    for (int c = 0; c < 2; ++c) {
      std::copy(input_.channel(c) + at, input_.channel(c) + at + n, in.channel(c));
    }
    if (inPlace) {
      plugin_.process(in.pointers(), in.pointers(), n);
      result = in;
    } else {
      plugin_.process(in.pointers(), result.pointers(), n);
    }
    for (int c = 0; c < 2; ++c) {
      const bool guarded = std::all_of(result.channel(c) + n, result.channel(c) + n + kGuard,
                                       [&](float s) { return s == kGuardValue; }) &&
                           std::all_of(in.channel(c) + n, in.channel(c) + n + kGuard,
                                       [&](float s) { return s == kGuardValue; });
      ASSERT_TRUE(counted(guarded)) << "a block of " << n << " frames wrote past its end (channel " << c << ")";
      std::copy(result.channel(c), result.channel(c) + n, out.channel(c) + at);
    }
    at += n;
  }
  EXPECT_TRUE(sane(out, 0, frames_));
  EXPECT_TRUE(sameAudio(expected_, out, settled_, frames_));
}

TEST_F(BufferLayoutTest, AccumulatingAddsToWhatIsThere) {
  constexpr float kAlready = 0.125f;
  StereoBuffer out(frames_, kAlready);
  for (int at = 0; at < frames_; at += kBlock) {
    plugin_.processAccumulating(input_.pointersAt(at), out.pointersAt(at), std::min(kBlock, frames_ - at));
  }
  StereoBuffer added = out;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < frames_; ++i) {
      added.channel(c)[i] -= kAlready;
    }
  }
  EXPECT_TRUE(sane(out, 0, frames_));
  EXPECT_TRUE(sameAudio(expected_, added, settled_, frames_));
}

}  // namespace
}  // namespace kestrum::suite
