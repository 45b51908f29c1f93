// The signal chain end to end inside one instance: creation fades, the stereo and mono paths,
// FR hand-over, long blocks, accumulation and hostile samples.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/SaturationModels.h"
#include "effect/EffParams.h"
#include "effect/ProcessDriver.h"
#include "tests/effect/EngineSettingByName.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "tests/effect/ProcessDriverTestAccess.h"
#include "tests/support/TestHost.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class ProcessDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryAttach();
    record = CreateEffectInstance(TTestHost::Callback);
    ASSERT_NE(record, nullptr);
    effect = static_cast<TVSTEffectBase*>(record->object);
    dataModule = static_cast<TEffParameters*>(effect->DataModule());
  }
  void TearDown() override { record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f); }

  // Runs a stereo sine through processReplacing in blocks; answers the left and right output.
  void Render(int frames, int block, std::vector<float>& left, std::vector<float>& right, bool mono = false,
              float level = 0.25f) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    std::vector<float> inL(frames), inR(frames);
    for (int i = 0; i < frames; ++i) {
      inL[i] = level * static_cast<float>(std::sin(2 * kPi * 441.0 * (rendered + i) / 44100.0));
      inR[i] = level * static_cast<float>(std::sin(2 * kPi * 660.0 * (rendered + i) / 44100.0));
    }
    for (int at = 0; at < frames; at += block) {
      const int n = std::min(block, frames - at);
      float* inputs[2] = {inL.data() + at, mono ? inL.data() + at : inR.data() + at};
      float* outputs[2] = {left.data() + at, right.data() + at};
      record->processReplacing(record, inputs, outputs, n);
    }
    rendered += frames;
  }

  // The chain's parts, through the tests' view.
  TProcessDriverTestAccess Chain() const { return Inspect(*dataModule->Driver()); }
  TArdentwerkerTestAccess Engine() const { return Inspect(Chain().Engine()); }
  TFloorReducerTestAccess ReducerL() const { return Inspect(Chain().ReducerL()); }
  TFloorReducerTestAccess ReducerR() const { return Inspect(Chain().ReducerR()); }

  static double Rms(const std::vector<float>& x, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / std::max(1, to - from));
  }

  TTestHost host;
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

TEST_F(ProcessDriverTest, MonoPathGivesEqualSidesAndLeavesTheRightUnitAlone) {
  std::vector<float> left, right;
  Render(8820, 441, left, right);  // stereo first: both units have state
  const uint32_t rightSeed = ReducerR().Seed();
  const TBiquadState rightCut = ReducerR().CutState();
  Render(8820, 441, left, right, /*mono=*/true);
  EXPECT_EQ(left, right);
  EXPECT_GT(Rms(left, 0, 8820), 0.01);
  EXPECT_EQ(ReducerR().Seed(), rightSeed);
  EXPECT_EQ(ReducerR().CutState().y1, rightCut.y1);
}

// The unit tests' time of day is fixed (tests/support/FixedTimeOfDay.cpp), and so the seeds.
TEST_F(ProcessDriverTest, FixedSeedsGiveTheSameOutputSampleForSample) {
  std::vector<float> left, right, otherLeft, otherRight;
  Render(4410 * 3, 512, left, right);
  AEffect* other = CreateEffectInstance(TTestHost::Callback);
  std::swap(other, record);
  rendered = 0;
  Render(4410 * 3, 512, otherLeft, otherRight);
  std::swap(other, record);
  other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(left, otherLeft);
  EXPECT_EQ(right, otherRight);
  // The two channels' noise generators start apart.
  EXPECT_NE(ReducerL().Seed(), ReducerR().Seed());
}

TEST_F(ProcessDriverTest, BlocksLongerThanAnnouncedGoInPiecesWithTheSameResult) {
  record->dispatcher(record, effSetBlockSize, 0, 64, nullptr, 0.0f);
  ASSERT_EQ(Chain().ScratchFrames(), 64);
  std::vector<float> longLeft, longRight;
  Render(9000, 9000, longLeft, longRight);  // far beyond the announced 64 frames

  AEffect* other = CreateEffectInstance(TTestHost::Callback);
  std::swap(other, record);
  record->dispatcher(record, effSetBlockSize, 0, 64, nullptr, 0.0f);
  rendered = 0;
  std::vector<float> shortLeft, shortRight;
  Render(9000, 64, shortLeft, shortRight);
  std::swap(other, record);
  other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(longLeft, shortLeft);
  EXPECT_EQ(longRight, shortRight);
}

TEST_F(ProcessDriverTest, AccumulatingProcessAddsAndInPlaceBuffersWork) {
  std::vector<float> left, right;
  Render(8000, 500, left, right);  // past the creation fades
  const int n = 256;
  std::vector<float> in(n, 0.1f), out(n, 1.0f), outR(n, 1.0f);
  float* inputs[2] = {in.data(), in.data()};
  float* outputs[2] = {out.data(), outR.data()};
  record->process(record, inputs, outputs, n);
  double sum = 0;
  for (float v : out) sum += v;
  EXPECT_GT(sum / n, 0.5);  // 1.0 plus a processed 0.1
  EXPECT_EQ(out, outR);

  // In place: the input buffer is the output buffer.
  std::vector<float> buffer(n, 0.1f);
  float* same[2] = {buffer.data(), buffer.data()};
  record->processReplacing(record, same, same, n);
  for (float v : buffer) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(ProcessDriverTest, HostileSamplesNeverPoisonTheChain) {
  std::vector<float> left, right;
  Render(8000, 500, left, right);
  const int n = 512;
  std::vector<float> bad(n), outL(n), outR(n);
  for (int i = 0; i < n; ++i)
    bad[i] = i % 3 == 0 ? std::nanf("") : (i % 3 == 1 ? INFINITY : -3e38f);
  float* inputs[2] = {bad.data(), bad.data() + 0};
  float* outputs[2] = {outL.data(), outR.data()};
  std::vector<float> badR = bad;
  inputs[1] = badR.data();
  record->processReplacing(record, inputs, outputs, n);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
  Render(8820, 441, left, right);
  for (float v : left) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(Rms(left, 4410, 8820), 0.01);
  EXPECT_LT(Rms(left, 4410, 8820), 2.0);
}

TEST_F(ProcessDriverTest, FrChangesWithinABlockGiveOneUpdateWithTheLastValues) {
  TVSTParameters& params = dataModule->ParamHost()->Parameters;
  std::vector<float> left, right;
  Render(512, 512, left, right);
  const TBiquadCoefs before = ReducerL().BoostCoefs();
  effect->setParameter(15, 0.3f);  // "FR Gain"
  effect->setParameter(14, 0.5f);  // "FR Freq"
  effect->setParameter(15, 0.6f);
  EXPECT_EQ(ReducerL().BoostCoefs().b0, before.b0);  // nothing until the next block
  std::vector<float> none;
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {left.data(), right.data()};
  record->processReplacing(record, inputs, outputs, 0);  // an empty block still takes it
  EXPECT_EQ(ReducerL().Gain(), params[15].RealValue());
  EXPECT_DOUBLE_EQ(ReducerL().Gain(), 60.0);
  EXPECT_NE(ReducerL().BoostCoefs().b0, before.b0);
  EXPECT_EQ(ReducerL().BoostCoefs().b0, ReducerR().BoostCoefs().b0);
}

TEST_F(ProcessDriverTest, ModelIndexesOutsideTheTableApplyTheNearestModel) {
  const TArdentwerkerTestAccess engine = Engine();
  dataModule->ModelChanged(-1);
  std::vector<float> left, right;
  Render(8000, 500, left, right);
  EXPECT_FLOAT_EQ(static_cast<float>(engine.WorkingParams().RmsTime), 0.0186f);  // "Classic"
  dataModule->ModelChanged(12);
  Render(8000, 500, left, right);
  EXPECT_FLOAT_EQ(static_cast<float>(engine.WorkingParams().RmsTime), 0.0298f);  // "Tube 2"
  EXPECT_EQ(dataModule->ModelIndex(), 12);
}

TEST_F(ProcessDriverTest, SuspendAndRateChangesRestartWithAFadeIn) {
  std::vector<float> left, right;
  Render(8000, 500, left, right);
  record->dispatcher(record, effMainsChanged, 0, 0, nullptr, 0.0f);
  record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  EXPECT_EQ(Engine().Rate(), 96000);
  record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
  Render(4800, 480, left, right);
  // Silent at first (fading in from nothing, behind the pending fade-out), finite throughout.
  EXPECT_LT(std::abs(left[0]), 1e-6);
  for (float v : left) ASSERT_TRUE(std::isfinite(v));
}

// Drive and a wide EQ 1 at +36 dB each put 72 dB of gain in front of the first stage; input near
// the host-sample limit then makes the level detector run away for every model (the bias grows
// with the square of the level). The output must stay finite and come back with the input.
TEST(ProcessDriverRunaway, HotInputWithEveryGainUpStaysFiniteAndComesBack) {
  constexpr int kBlock = 512;
  for (int model = 0; model < 9; ++model) {
    TProcessDriver driver(44100, kBlock);
    driver.ApplyModel(model);
    SetByName(driver, "Drive", 0, 36.0f);
    SetByName(driver, "Dry Gain", 0, -100.0f);
    SetByName(driver, "EQ 1 Freq", 0, 140.0f);
    SetByName(driver, "EQ 1 Gain", 0, 36.0f);
    SetByName(driver, "EQ 1 Q", 0, 25.0f);
    driver.Restart();
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    double tailSquares = 0.0;
    for (int block = 0; block < 200; ++block) {
      const double level = block < 100 ? 32.0 : 0.25;
      for (int i = 0; i < kBlock; ++i) {
        const double phase = 2.0 * kPi * 95.0 * (block * kBlock + i) / 44100.0;
        inL[i] = static_cast<float>(std::sin(phase) >= 0.0 ? level : -level);
        inR[i] = static_cast<float>(level * std::sin(13.0 * phase));
      }
      TVSTEffectOnProcessRecord process{};
      process.Inputs[0] = inL.data();
      process.Inputs[1] = inR.data();
      process.Outputs[0] = outL.data();
      process.Outputs[1] = outR.data();
      process.SampleFrames = kBlock;
      process.Replacing = -1;
      driver.ProcessStereo(process);
      for (int i = 0; i < kBlock; ++i) {
        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "model " << model << " block " << block;
        if (block >= 180) tailSquares += double(outL[i]) * outL[i];
      }
    }
    // Back to normal: finite state and sound at the level this gain gives a -12 dBFS input.
    EXPECT_TRUE(std::isfinite(Inspect(Inspect(driver).Engine()).LeftChannel().SumSquares)) << "model " << model;
    EXPECT_GT(std::sqrt(tailSquares / (20.0 * kBlock)), 1e-3) << "model " << model;
  }
}

// Crisp with Drive and EQ 1 Gain at their top, driven by full-scale bass at EQ 1's frequency,
// holds its own level up once the input stops; the chain notices and starts the engine afresh.
TEST_F(ProcessDriverTest, AnEngineStuckLoudInSilenceIsRestarted) {
  dataModule->ModelChanged(1);  // "Crisp"
  effect->setParameter(0, 1.0f);
  effect->setParameter(3, 1.0f);
  const int n = 441;
  std::vector<float> in(n), out(n), outR(n);
  double latePeak = 0.0;
  for (int b = 0; b < 300; ++b) {
    for (int i = 0; i < n; ++i)
      in[i] = b < 100 ? static_cast<float>(std::sin(2 * kPi * 140.0 * (b * n + i) / 44100.0)) : 0.0f;
    std::vector<float> inR = in;
    float* inputs[2] = {in.data(), inR.data()};
    float* outputs[2] = {out.data(), outR.data()};
    record->processReplacing(record, inputs, outputs, n);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(outR[i]));
    if (b >= 200)
      for (int i = 0; i < n; ++i) latePeak = std::max({latePeak, double(std::fabs(out[i])), double(std::fabs(outR[i]))});
  }
  EXPECT_LT(latePeak, 1e-3);  // without the restart: about +65 dBFS
}

// The loudest a working engine gets in silence: every gain at its top and the FR band lifting
// the noise floor by 100 dB. It keeps sounding without being restarted.
TEST_F(ProcessDriverTest, ALoudNoiseFloorIsNotMistakenForAStuckEngine) {
  for (int index : {0, 1, 3, 6, 9, 12, 15}) effect->setParameter(index, 1.0f);
  effect->setParameter(14, 0.5f);
  const int n = 441;
  std::vector<float> silence(n, 0.0f), silenceR(n, 0.0f), out(n), outR(n);
  for (int b = 0; b < 400; ++b) {
    float* inputs[2] = {silence.data(), silenceR.data()};
    float* outputs[2] = {out.data(), outR.data()};
    record->processReplacing(record, inputs, outputs, n);
  }
  const TChannel& left = Engine().LeftChannel();
  // Its level stays well clear of what counts as stuck (1000), so it is never restarted.
  EXPECT_LT(std::sqrt(left.SumSquares * left.InvWindow), 200.0);
  EXPECT_FALSE(left.FadingIn && left.FadeCount > 0);
  EXPECT_GT(Rms(out, 0, n), 1e-4);
}

namespace {

// One block of the same input on both channels straight into the driver; answers the louder
// channel's peak.
float RunBlock(TProcessDriver& driver, std::vector<float>& in, std::vector<float>& outL, std::vector<float>& outR) {
  TVSTEffectOnProcessRecord process{};
  process.Inputs[0] = process.Inputs[1] = in.data();
  process.Outputs[0] = outL.data();
  process.Outputs[1] = outR.data();
  process.SampleFrames = static_cast<int32_t>(in.size());
  process.Replacing = -1;
  driver.ProcessStereo(process);
  float peak = 0.0f;
  for (size_t i = 0; i < in.size(); ++i) peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
  return peak;
}

}  // namespace

// Each fade-in starts from the chain at rest, so a change on silence sends no step of the
// curves' offset into the 12 Hz high-pass: nothing rises above the noise floor (about -120
// dBFS). At the usual rate and at the high ones, where the engine runs at up to 384 kHz and the
// level window holds up to 150000 squares; for a Drive change and a switch to every model.
TEST(ProcessDriverSwitch, ChangesOnSilenceMakeNoThumpAtAnyRate) {
  constexpr float kMinus90Dbfs = 3.16e-5f;
  for (const int32_t rate : {44100, 96000, 192000}) {
    TProcessDriver driver(rate, 512);
    driver.ApplyModel(0);
    SetByName(driver, "Drive", 0, 6.0f);
    SetByName(driver, "Dry Gain", 0, -100.0f);
    for (int32_t band = 0; band < 4; ++band) {
      const std::string prefix = "EQ " + std::to_string(band + 1);
      SetByName(driver, prefix + " Freq", band, 150.0f * (band + 1) * (band + 1));
      SetByName(driver, prefix + " Gain", band, band == 1 ? -4.0f : 5.0f);
      SetByName(driver, prefix + " Q", band, 1.5f);
    }
    driver.Restart();
    std::vector<float> silence(512, 0.0f), outL(512), outR(512);
    const int blocksPerChange = rate / 512 / 4;  // 250 ms: the fade-out, the fade-in and more
    for (int change = -1; change <= ModelCount; ++change) {
      if (change == 0) SetByName(driver, "Drive", 0, 12.0f);
      if (change > 0) driver.ApplyModel(change - 1);
      float peak = 0.0f;
      for (int block = 0; block < blocksPerChange; ++block)
        peak = std::max(peak, RunBlock(driver, silence, outL, outR));
      EXPECT_LT(peak, kMinus90Dbfs) << rate << " Hz, " << (change < 0 ? "start" : change == 0 ? "Drive" : "model ")
                                    << (change > 0 ? std::to_string(change - 1) : "");
    }
  }
}

// The whole chain runs with denormals flushed (set once, around it) whatever mode the caller
// left, and the caller gets its mode back. The FR cut filter never sees the noise floor: after
// an impulse and a long silence its memories would otherwise decay through the denormal range.
TEST(ProcessDriverModes, DenormalsFlushedInsideAndTheCallersModeRestored) {
  const unsigned saved = _mm_getcsr();
  for (const unsigned mode : {saved & ~0x8040u, saved | 0x8040u}) {  // flush-to-zero, denormals-are-zero
    _mm_setcsr(mode);
    TProcessDriver driver(44100, 64);
    driver.SetFrFreq(8000.0);
    driver.SetFrBandwidth(0.2);
    driver.SetFrGain(60.0);
    std::vector<float> in(64, 0.0f), outL(64), outR(64);
    bool clean = true;
    for (int block = 0; block < 2000; ++block) {
      in[0] = block == 0 ? 1.0f : 0.0f;
      RunBlock(driver, in, outL, outR);
      const TBiquadState& cut = Inspect(Inspect(driver).ReducerL()).CutState();
      for (double v : {cut.x1, cut.x2, cut.y1, cut.y2}) clean &= std::fpclassify(v) != FP_SUBNORMAL;
    }
    EXPECT_TRUE(clean) << std::hex << mode;
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, mode & ~0x3Fu);  // exception flags may be raised
  }
  _mm_setcsr(saved);
}
