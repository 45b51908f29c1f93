// The signal chain end to end inside one instance: creation fades, the stereo and mono paths,
// FR hand-over, long blocks, accumulation and hostile samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/TimeOfDay.h"
#include "effect/EffParams.h"
#include "effect/ProcessDriver.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "tests/support/TestHost.h"

namespace {

double FixedTimeOfDay() { return 0.5; }

class ProcessDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock = SetTimeOfDaySource(FixedTimeOfDay);
    LibraryAttach();
    record = CreateEffectInstance(TTestHost::Callback);
    ASSERT_NE(record, nullptr);
    effect = static_cast<TVSTEffectBase*>(record->object);
    dataModule = effect->DataModule();
  }
  void TearDown() override {
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    SetTimeOfDaySource(previousClock);
  }

  // Runs a stereo sine through processReplacing in blocks; answers the left and right output.
  void Render(int frames, int block, std::vector<float>& left, std::vector<float>& right, bool mono = false,
              float level = 0.25f) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    std::vector<float> inL(frames), inR(frames);
    for (int i = 0; i < frames; ++i) {
      inL[i] = level * static_cast<float>(std::sin(2 * M_PI * 441.0 * (rendered + i) / 44100.0));
      inR[i] = level * static_cast<float>(std::sin(2 * M_PI * 660.0 * (rendered + i) / 44100.0));
    }
    for (int at = 0; at < frames; at += block) {
      const int n = std::min(block, frames - at);
      float* inputs[2] = {inL.data() + at, mono ? inL.data() + at : inR.data() + at};
      float* outputs[2] = {left.data() + at, right.data() + at};
      record->processReplacing(record, inputs, outputs, n);
    }
    rendered += frames;
  }

  static double Rms(const std::vector<float>& x, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / std::max(1, to - from));
  }

  TTestHost host;
  TTimeOfDaySource previousClock = nullptr;
  AEffect* record = nullptr;
  TVSTEffectBase* effect = nullptr;
  TEffParameters* dataModule = nullptr;
  int rendered = 0;
};

}  // namespace

TEST_F(ProcessDriverTest, OutputIsSilentDuringTheCreationFadeOutThenFadesIn) {
  std::vector<float> left, right;
  Render(44100 / 2, 512, left, right);
  // 70 ms of fade-out from silence (3087 host frames), then 50 ms of fade-in.
  EXPECT_LT(Rms(left, 0, 3080), 1e-6);
  EXPECT_GT(Rms(left, 3087 + 2205 + 200, 3087 + 2205 + 2000), 0.05);
  for (float v : left) ASSERT_TRUE(std::isfinite(v));
}
