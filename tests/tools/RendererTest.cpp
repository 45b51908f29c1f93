// The render loop against a fake effect: a host's call order, block sizes, the tail, the mono
// path, and outputs that never carry a previous block's samples.
#include "kestrum-host/Renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "FakeEffect.h"
#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using testing::FakeEffect;

// Frame i of channel c is i + 1000 c + 1, so every sample is distinct and non-zero.
std::vector<float> rampFrames(long long frames, int channels) {
  // The samples are interleaved, frame after frame: with two channels, samples[3] is frame 1 of
  // channel 1, which is 1002.
  std::vector<float> samples;
  for (long long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      samples.push_back(static_cast<float>(i + 1000 * c + 1));
    }
  }
  return samples;
}

class RendererTest : public ::testing::Test {
 protected:
  // Runs prepareEffect, then setProgram, then renderBlocks, so that effSetProgram falls between
  // effSetBlockSize and the resume. Each progress report is recorded in progress_.
  RenderResult render(const std::vector<float>& input, int channels, RenderPlan plan) {
    auto plugin = fake_.create(host_);
    prepareEffect(*plugin, plan);
    plugin->setProgram(3);  // a setting made between the two calls, as the render command does
    BufferSource source(input, channels, plan.sampleRate);
    return renderBlocks(*plugin, plan, source, output_, &dry_, [this](long long done) { progress_.push_back(done); });
  }

  std::vector<VstInt32> processedFrames() const {
    std::vector<VstInt32> frames;
    for (const auto& call : fake_.processCalls) {
      frames.push_back(call.frames);
    }
    return frames;
  }

  // The fake and the sinks live for the whole test, so records build up across renders. Tests that
  // render again clear them first.
  FakeEffect fake_;
  host::HostCallback host_;
  BufferSink output_;
  BufferSink dry_;
  std::vector<long long> progress_;
};

TEST_F(RendererTest, TalksToTheEffectInAHostsOrder) {
  RenderPlan plan;
  plan.sampleRate = 48000.0;
  plan.blockSize = 64;
  plan.tailFrames = 0;
  render(rampFrames(100, 2), 2, plan);

  // With 100 frames in blocks of 64 and no tail, there are two processing calls, of 64 and then 36
  // frames.
  const std::vector<VstInt32> expected{effOpen,           effSetSampleRate, effSetBlockSize,
                                       effSetProgram,     effMainsChanged,  FakeEffect::kProcessCall,
                                       FakeEffect::kProcessCall, effMainsChanged, effClose};
  EXPECT_EQ(fake_.opcodes(), expected);
  // The indices follow the expected list: 1 is effSetSampleRate, 2 is effSetBlockSize, and 4 and 7
  // are the two effMainsChanged calls.
  EXPECT_EQ(fake_.calls[1].opt, 48000.0f) << "effSetSampleRate carries the rate in opt";
  EXPECT_EQ(fake_.calls[2].value, 64) << "effSetBlockSize carries the size in value";
  EXPECT_EQ(fake_.calls[4].value, 1) << "resumed before processing";
  EXPECT_EQ(fake_.calls[7].value, 0) << "suspended after processing";
}

TEST_F(RendererTest, SendsFullBlocksThenTheTailAndCutsTheLastBlockWhereTheTailEnds) {
  RenderPlan plan;
  plan.blockSize = 64;
  plan.tailFrames = 40;
  const RenderResult partial = render(rampFrames(150, 2), 2, plan);
  // 150 = 64 + 64 + 22; the tail's 40 frames follow in the third block.
  EXPECT_EQ(processedFrames(), (std::vector<VstInt32>{64, 64, 62}));
  // The output holds the input plus the tail, 150 + 40 = 190 frames. Progress ends at 150, the
  // number of input frames, not at 190.
  EXPECT_EQ(partial.inputFrames, 150);
  EXPECT_EQ(partial.outputFrames, 190);
  EXPECT_EQ(progress_.back(), 150);

  fake_.processCalls.clear();
  // The sink keeps what it was given, so it is reset before the second render is counted.
  output_ = BufferSink();
  plan.tailFrames = 100;
  const RenderResult whole = render(rampFrames(128, 2), 2, plan);
  // The input ends on a block boundary: the tail takes blocks of its own.
  EXPECT_EQ(processedFrames(), (std::vector<VstInt32>{64, 64, 64, 36}));
  EXPECT_EQ(whole.outputFrames, 228);
  EXPECT_EQ(output_.samples().size(), 2u * 228);

  fake_.processCalls.clear();
  plan.tailFrames = 0;
  const RenderResult empty = render({}, 2, plan);
  EXPECT_TRUE(processedFrames().empty()) << "nothing to render, no processing call";
  EXPECT_EQ(empty.outputFrames, 0);
}

TEST_F(RendererTest, WritesWhatTheEffectMadeThenItsTailAndTheDryInput) {
  RenderPlan plan;
  plan.blockSize = 32;
  plan.tailFrames = 10;
  const std::vector<float> input = rampFrames(70, 2);
  const RenderResult result = render(input, 2, plan);

  const std::vector<float>& out = output_.samples();
  const std::vector<float>& dry = dry_.samples();
  ASSERT_EQ(out.size(), 2u * 80);
  ASSERT_EQ(dry.size(), 2u * 80);
  for (std::size_t i = 0; i < 70; ++i) {
    // The fake scales the left channel by 0.5 and the right by 0.25, as these checks show.
    EXPECT_EQ(out[2 * i], 0.5f * input[2 * i]) << "frame " << i;
    EXPECT_EQ(out[2 * i + 1], 0.25f * input[2 * i + 1]) << "frame " << i;
    EXPECT_EQ(dry[2 * i], input[2 * i]);
    EXPECT_EQ(dry[2 * i + 1], input[2 * i + 1]);
  }
  for (std::size_t i = 70; i < 80; ++i) {
    EXPECT_EQ(out[2 * i], 0.0f) << "the tail is silence going in";
    EXPECT_EQ(dry[2 * i + 1], 0.0f);
  }
  // The largest input sample is frame 69 of channel 1: 69 + 1000 + 1 = 1070.
  EXPECT_EQ(result.inputPeak, 1070.0f);
  EXPECT_EQ(result.outputPeak, 267.5f) << "the right side's 0.25 * 1070 beats the left's 0.5 * 70";
}

TEST_F(RendererTest, MonoInputTakesTheMonoPathAndComesOutStereo) {
  RenderPlan plan;
  plan.blockSize = 16;
  plan.tailFrames = 16;
  const std::vector<float> input = rampFrames(40, 1);
  render(input, 1, plan);

  ASSERT_FALSE(fake_.processCalls.empty());
  for (const auto& call : fake_.processCalls) {
    EXPECT_TRUE(call.sameInputBuffer) << "a mono source is one buffer on both inputs";
  }
  const std::vector<float>& out = output_.samples();
  const std::vector<float>& dry = dry_.samples();
  // 40 input frames plus 16 tail frames make 56 frames, always written as two channels.
  ASSERT_EQ(out.size(), 2u * 56);
  for (std::size_t i = 0; i < 40; ++i) {
    // Mono input has one sample per frame, so input[i] is frame i on both sides.
    EXPECT_EQ(out[2 * i], 0.5f * input[i]);
    EXPECT_EQ(out[2 * i + 1], 0.25f * input[i]);
    EXPECT_EQ(dry[2 * i], input[i]);
    EXPECT_EQ(dry[2 * i + 1], input[i]);
  }
}

TEST_F(RendererTest, StereoInputUsesTwoBuffers) {
  RenderPlan plan;
  plan.blockSize = 16;
  render(rampFrames(40, 2), 2, plan);
  for (const auto& call : fake_.processCalls) {
    EXPECT_FALSE(call.sameInputBuffer);
  }
}

TEST_F(RendererTest, OutputsStartEveryBlockAsSilence) {
  // The fake writes its outputs on the first processing call only, so any later non-zero output
  // could only be left over from that block.
  fake_.writingCalls = 1;  // writes the first block only
  RenderPlan plan;
  plan.blockSize = 16;
  plan.tailFrames = 5;
  render(rampFrames(50, 2), 2, plan);
  for (const auto& call : fake_.processCalls) {
    EXPECT_TRUE(call.outputsWereZeroed);
  }
  const std::vector<float>& out = output_.samples();
  ASSERT_EQ(out.size(), 2u * 55);
  // Sample 30 is frame 15 on the left. Its input is 15 + 1 = 16, and the fake halves it.
  EXPECT_EQ(out[2 * 15], 0.5f * 16.0f) << "the first block is what the effect wrote";
  // From sample 32, which is frame 16 and the start of the second block, everything must be zero.
  for (std::size_t i = 2 * 16; i < out.size(); ++i) {
    ASSERT_EQ(out[i], 0.0f) << "nothing of the first block is left in the blocks the effect did not write";
  }
}

TEST_F(RendererTest, RefusesImpossiblePlansAndInputs) {
  auto plugin = fake_.create(host_);
  RenderPlan plan;
  plan.blockSize = 0;
  // A block size of zero is refused before any processing.
  EXPECT_THROW(prepareEffect(*plugin, plan), host::HostError);
  plan = RenderPlan{};
  BufferSource surround(std::vector<float>(6 * 10), 6, 44100.0);
  prepareEffect(*plugin, plan);
  // A six-channel source is refused by renderBlocks even though prepareEffect accepted the default
  // plan. Here the dry sink and the progress callback are left out.
  EXPECT_THROW(renderBlocks(*plugin, plan, surround, output_), host::HostError);
}

}  // namespace
}  // namespace kestrum::cli
