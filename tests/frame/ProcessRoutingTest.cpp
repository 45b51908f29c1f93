// DoProcess: which processing event a call reaches for each channel layout, and suspend.
#include <gtest/gtest.h>

#include <vector>

#include "effect/EffParams.h"
#include "frame/VSTWrapper.h"
#include "tests/support/TestHost.h"

namespace {

// Counts the calls each processing event receives and keeps a copy of the last record passed to
// it.
struct TRoutingProbe {
  int stereo = 0;
  int mono = 0;
  int monoToMono = 0;
  int clears = 0;
  TVSTEffectOnProcessRecord last{};
};

class ProcessRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<TVSTDataModule> dataModule = std::make_unique<TEffParameters>();
    paramHost = dataModule->ParamHost();
    processor = dataModule->EffectProcessor();
    // Only the stereo and the S2Sm events are bound; the one-to-one event stays unbound for the
    // layout test.
    processor->OnProcessS2S = [this](TVSTEffect&, PVSTEffectOnProcessRecord r) { ++probe.stereo, probe.last = *r; };
    processor->OnProcessS2Sm = [this](TVSTEffect&, PVSTEffectOnProcessRecord r) { ++probe.mono, probe.last = *r; };
    processor->OnClear = [this](void*) { ++probe.clears; };
    // The effect is driven through its methods and released by the unique_ptr, not through the
    // record and effClose.
    effect = std::make_unique<TVSTEffectBase>(TTestHost::Callback, dataModule);
  }

  TTestHost host;
  TRoutingProbe probe;
  TVSTParameterHost* paramHost = nullptr;
  TVSTEffect* processor = nullptr;
  std::unique_ptr<TVSTEffectBase> effect;
  std::vector<float> left = std::vector<float>(64, 0.25f), right = std::vector<float>(64, 0.5f);
  // Outputs start at 7.0 so that a block reaching no handler leaves a visible mark.
  std::vector<float> outLeft = std::vector<float>(64, 7.0f), outRight = std::vector<float>(64, 7.0f);
};

}  // namespace

TEST_F(ProcessRoutingTest, TwoDifferentInputsTakeTheStereoPath) {
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  // Two different input buffers reach OnProcessS2S, which receives the host's buffer pointers
  // unchanged and Replacing set to -1.
  effect->processReplacing(inputs, outputs, 64);
  EXPECT_EQ(probe.stereo, 1);
  EXPECT_EQ(probe.mono, 0);
  EXPECT_EQ(probe.last.Inputs[1], right.data());
  EXPECT_EQ(probe.last.Outputs[0], outLeft.data());
  EXPECT_EQ(probe.last.SampleFrames, 64);
  EXPECT_EQ(probe.last.Replacing, -1);

  // process instead of processReplacing takes the same path, with Replacing 0.
  effect->process(inputs, outputs, 32);
  EXPECT_EQ(probe.stereo, 2);
  EXPECT_EQ(probe.last.Replacing, 0);
}

TEST_F(ProcessRoutingTest, OneBufferOnBothInputsTakesTheMonoPath) {
  // The same buffer on both inputs is routed to OnProcessS2Sm, and so is a one-channel input.
  float* inputs[2] = {left.data(), left.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  effect->processReplacing(inputs, outputs, 64);
  EXPECT_EQ(probe.mono, 1);
  EXPECT_EQ(probe.stereo, 0);

  paramHost->SetInChannelCount(1);
  effect->processReplacing(inputs, outputs, 64);
  EXPECT_EQ(probe.mono, 2);
}

TEST_F(ProcessRoutingTest, LayoutsWithoutAHandlerLeaveTheOutputsAlone) {
  paramHost->SetInChannelCount(1);
  paramHost->SetOutChannelCount(1);  // the one-to-one event is not bound
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  // One input to one output finds no bound event, and neither does three inputs to two outputs, so
  // neither call touches the outputs.
  effect->processReplacing(inputs, outputs, 64);
  paramHost->SetInChannelCount(3);
  paramHost->SetOutChannelCount(2);
  float* three[3] = {left.data(), right.data(), left.data()};
  effect->processReplacing(three, outputs, 64);
  EXPECT_EQ(probe.stereo + probe.mono, 0);
  EXPECT_EQ(outLeft[0], 7.0f);
}

TEST_F(ProcessRoutingTest, MissingBuffersAndNegativeCountsAreNotProcessed) {
  float* inputs[2] = {left.data(), nullptr};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  // A missing channel buffer, a null input or output array and a negative frame count each skip
  // the handler.
  effect->processReplacing(inputs, outputs, 64);
  effect->processReplacing(nullptr, outputs, 64);
  float* good[2] = {left.data(), right.data()};
  effect->processReplacing(good, nullptr, 64);
  effect->processReplacing(good, outputs, -5);
  EXPECT_EQ(probe.stereo + probe.mono, 0);
  // An empty block reaches the handler: pending settings are taken at its boundary.
  effect->processReplacing(good, outputs, 0);
  EXPECT_EQ(probe.stereo, 1);
  EXPECT_EQ(probe.last.SampleFrames, 0);
}

TEST_F(ProcessRoutingTest, SuspendClearsAndResumeDoesNothing) {
  // effMainsChanged with value 0 clears the processor on every call, even twice in a row; value 1
  // calls nothing.
  effect->dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
  EXPECT_EQ(probe.clears, 2);
}

// Both events fire only when the stored, rounded value changes, not on every request.
TEST_F(ProcessRoutingTest, RateAndBlockSizeChangesFireOnlyWhenTheStoredValueChanges) {
  int rates = 0, sizes = 0;
  processor->OnNewSamplingFrequency = [&](void*) { ++rates; };
  processor->OnNewBlockSize = [&](void*) { ++sizes; };
  // 44100 matches the stored rate, so no event fires.
  effect->dispatcher(effSetSampleRate, 0, 0, nullptr, 44100.0f);
  EXPECT_EQ(rates, 0);
  effect->dispatcher(effSetSampleRate, 0, 0, nullptr, 48000.4f);
  EXPECT_EQ(rates, 1);
  // 48000.2 rounds to the 48000 already stored, so again nothing fires.
  effect->dispatcher(effSetSampleRate, 0, 0, nullptr, 48000.2f);
  EXPECT_EQ(rates, 1);

  // The combined request changes both, each only when it differs.
  EXPECT_EQ(effect->dispatcher(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f), 1);
  EXPECT_EQ(rates, 2);
  EXPECT_EQ(sizes, 1);
  // Repeating the same combined request fires neither event.
  EXPECT_EQ(effect->dispatcher(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f), 1);
  EXPECT_EQ(rates, 2);
  EXPECT_EQ(sizes, 1);
  effect->dispatcher(effSetSampleRate, 0, 0, nullptr, 96000.0f);
  EXPECT_EQ(rates, 2);

  // 256 is already the stored size.
  effect->dispatcher(effSetBlockSize, 0, 256, nullptr, 0.0f);
  EXPECT_EQ(sizes, 1);
  effect->dispatcher(effSetBlockSize, 0, 64, nullptr, 0.0f);
  EXPECT_EQ(sizes, 2);
}

TEST_F(ProcessRoutingTest, RequestedChangesAreSetAndReportedToTheHost) {
  TVSTParameter& eq2Gain = paramHost->Parameters[6];
  host.clearCalls();
  // RequestValue sets the parameter and reports it to the host as one automation call with the
  // parameter's index and its normalised value, 750000 giving 0.75.
  eq2Gain.RequestValue(750000);
  EXPECT_EQ(eq2Gain.CurValue(), 750000);
  EXPECT_EQ(eq2Gain.StrValue().str(), "18.00");
  const std::vector<THostCall> automations = host.automation(nullptr);
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].effect, effect->getAeffect());
  EXPECT_EQ(automations[0].index, 6);
  EXPECT_EQ(automations[0].value, 0);
  EXPECT_EQ(automations[0].opt, 0.75f);

  // The value it already holds, and host changes, are not reported.
  eq2Gain.RequestValue(750000);
  effect->setParameter(6, 0.1f);
  EXPECT_EQ(host.automation(nullptr).size(), 1u);
}
