// The saturation engine: reference values, the per-sample loop against the plain formulas, the
// stereo vector loop against the scalar one, the fades and hand-over of settings, and two
// threads using one engine as a host does.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "dsp/Ardentwerker.h"
#include "dsp/SaturationLoop.h"
#include "dsp/SaturationModels.h"

namespace {

constexpr int32_t kRate = 88200;
constexpr int kClassic = 0;

// A tone with the low-level noise floor the FR unit always adds; the right channel differs.
class TTestSignal {
 public:
  explicit TTestSignal(double amplitude = 0.4, double hz = 440.0) : FAmplitude(amplitude), FHz(hz) {}

  float Next(int channel) {
    FNoise = FNoise * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(FNoise >> 8) / 16777216.0 - 0.5) * 2e-5;
    const double phase = 2.0 * 3.14159265358979323846 * FHz * FPosition[channel]++ / kRate + channel;
    return static_cast<float>(FAmplitude * std::sin(phase) + noise);
  }

 private:
  double FAmplitude;
  double FHz;
  int64_t FPosition[2] = {0, 0};
  uint32_t FNoise = 12345;
};

void SetUserParams(TArdentwerker& engine, float driveDb = 6.0f) {
  const float freqs[4] = {120.0f, 900.0f, 3500.0f, 11000.0f};
  const float gains[4] = {4.0f, -3.0f, 5.0f, 2.0f};
  for (int32_t band = 0; band < 4; ++band) {
    const std::string prefix = "EQ " + std::to_string(band + 1);
    engine.SetParam(prefix + " Freq", band, freqs[band]);
    engine.SetParam(prefix + " Gain", band, gains[band]);
    engine.SetParam(prefix + " Q", band, 1.5f);
  }
  engine.SetParam("Drive", 0, driveDb);
  engine.SetParam("Out Gain", 0, -1.0f);
  engine.SetParam("Dry Gain", 0, -100.0f);
}

// Buffers of one block at the engine rate; processed in place like the driver's scratch buffer.
struct TStereoBlock {
  std::vector<float> Left, Right;

  void Fill(TTestSignal& signal, int n) {
    Left.resize(n);
    Right.resize(n);
    for (int i = 0; i < n; ++i) {
      Left[i] = signal.Next(0);
      Right[i] = signal.Next(1);
    }
  }

  TEngineBlock InPlace() {
    TEngineBlock block;
    block.Inputs[0] = block.Outputs[0] = Left.data();
    block.Inputs[1] = block.Outputs[1] = Right.data();
    block.SampleFrames = static_cast<int32_t>(Left.size());
    return block;
  }
};

bool IsIdle(const TArdentwerker& engine) { return engine.LeftChannel().FadeCount <= 0 && !engine.Changed(); }

// An engine with the Classic model and user settings, restarted as the driver does at creation.
class ArdentwerkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplySaturationModel(engine, kClassic);
    SetUserParams(engine);
    engine.Restart();
  }

  // n stereo samples of the test signal; returns the left output.
  const std::vector<float>& Run(int n) {
    block.Fill(signal, n);
    engine.ProcessStereo(block.InPlace());
    return block.Left;
  }

  void RunUntilIdle() {
    for (int guard = 0; guard < 1000 && !IsIdle(engine); ++guard) Run(512);
    ASSERT_TRUE(IsIdle(engine));
  }

  // The fade request left by creation (the high-pass commit) is taken with a first change;
  // afterwards the engine is idle at full gain with nothing requested.
  void Settle() {
    engine.SetParam("Dry Gain", 0, -100.0f);
    Run(512);
    RunUntilIdle();
    ASSERT_FALSE(engine.FadeRequested());
  }

  TArdentwerker engine{kRate};
  TTestSignal signal;
  TStereoBlock block;
};

// ---- The per-sample loop written plainly, as the reference for the engine's arranged form.

double PlainShape(const TArdentwerkerParams& p, double v, double r) {
  if (!(v > 0.0)) return v;
  const double k = p.Curvature / (1.0 + r * p.CurveMix);
  const double m = -k / p.ShiftSquared;
  const double d = v - p.Shift;
  const double shaped = m * d * d + k + (1.0 + m) * v;
  if (d > 0.0) return shaped;
  const double t = d / p.Shift;
  return (1.0 - t * t) * shaped + t * t * v;
}

class TPlainChannel {
 public:
  TPlainChannel(const TArdentwerkerParams& p, int32_t windowLength, int32_t fadeInLength)
      : P(p), Ring(windowLength, 0.0f), FadeCount(fadeInLength), FadeStep(1.0 / fadeInLength) {}

  float Process(float in) {
    const double s = in;
    const double dry = P.DryGain > -50.0 ? std::pow(10.0, P.DryGain / 20.0) : 0.0;
    const double drive = std::pow(10.0, P.Drive / 20.0);
    const double makeUpDb = P.Drive >= 0.0 ? P.MakeUpGain + P.Drive * P.BufferGain : P.MakeUpGain;
    const double makeUp = -2.0 * std::pow(10.0, makeUpDb / 20.0) / drive;
    const double outGain = std::pow(10.0, P.OutGain / 20.0);
    const double constBias = P.ConstBias * P.ConstBiasPolarity * drive;

    const double a = Pre.Process(P.Band1Pre, s * drive);
    const double r = std::sqrt(std::max(Sum / Ring.size(), 0.0)) + 1e-7;
    const double bias = (r * P.BiasMix2) * (r * P.BiasMix2) + r * P.BiasMix + constBias;
    const double w = -PlainShape(P, a + bias, r);
    Sum = Sum + w * w - Ring[Index];
    Ring[Index] = static_cast<float>(w * w);
    Index = (Index + 1) % Ring.size();
    const double u = Band4.Process(P.Band4, Band3.Process(P.Band3, Band2.Process(P.Band2, w)));
    double z = PlainShape(P, u + bias, r) * makeUp;
    z = HighPass.Process(P.HighPass, Post.Process(P.Band1Post, z));
    const float out = static_cast<float>((z * outGain + s * dry) * FadeGain);
    if (FadeCount > 0) {
      FadeGain += FadeStep;
      --FadeCount;
    }
    return out;
  }

 private:
  TArdentwerkerParams P;
  TBiquadState Pre, Band2, Band3, Band4, Post, HighPass;
  std::vector<float> Ring;
  std::size_t Index = 0;
  double Sum = 0.0;
  double FadeGain = 0.0;
  int32_t FadeCount;
  double FadeStep;
};

TSaturationConstants ClassicConstants() {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  return SaturationConstants(engine.CurrentParams());
}

}  // namespace

// ---- Reference values at 88 200 Hz.

TEST(ArdentwerkerReference, RateDependentValues) {
  TArdentwerker engine(kRate);
  EXPECT_EQ(engine.Rate(), kRate);
  EXPECT_EQ(engine.LeftChannel().RingCapacity, 35281);
  EXPECT_EQ(engine.LeftChannel().Ring.size(), 35281u);
  // Until the first switch the window is the whole ring (0.4 s).
  EXPECT_EQ(engine.LeftChannel().WindowLength, 35281);
  EXPECT_EQ(engine.FadeOutLength(), 6174);
  EXPECT_EQ(engine.FadeInLength(), 4410);
  EXPECT_DOUBLE_EQ(engine.FadeOutStep(), 1.0 / 6174);
  EXPECT_DOUBLE_EQ(engine.FadeInStep(), 1.0 / 4410);

  const TBiquadCoefs& hp = engine.CurrentParams().HighPass;
  EXPECT_NEAR(hp.b0, 0.99940652, 1e-8);
  EXPECT_EQ(hp.b2, hp.b0);
  EXPECT_NEAR(hp.b1, -1.99881304, 1e-8);
  EXPECT_NEAR(hp.a1, -1.99881268, 1e-8);
  EXPECT_NEAR(hp.a2, 0.99881341, 1e-8);

  // Fade lengths round to nearest: 44 100 Hz gives 3087 and 2205 samples.
  engine.SetSampleRate(44100);
  EXPECT_EQ(engine.FadeOutLength(), 3087);
  EXPECT_EQ(engine.FadeInLength(), 2205);
  EXPECT_EQ(engine.LeftChannel().RingCapacity, 17641);
}

TEST(ArdentwerkerReference, ClassicWindowTakesEffectAtTheSwitch) {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  engine.Restart();
  EXPECT_EQ(engine.LeftChannel().WindowLength, 35281);  // Restart keeps the window last set
  engine.SetParam("Drive", 0, 1.0f);
  std::vector<float> buffer(8192, 0.0f);
  TEngineBlock block;
  block.Inputs[0] = block.Inputs[1] = block.Outputs[0] = block.Outputs[1] = buffer.data();
  block.SampleFrames = static_cast<int32_t>(buffer.size());
  engine.ProcessStereo(block);
  EXPECT_EQ(engine.LeftChannel().WindowLength, 1641);
  EXPECT_EQ(engine.RightChannel().WindowLength, 1641);
  EXPECT_EQ(engine.LeftChannel().LastIndex, 1640);
  EXPECT_DOUBLE_EQ(engine.LeftChannel().InvWindow, 1.0 / 1641);
}

TEST(ArdentwerkerReference, ShapeWithClassicSettings) {
  const TSaturationConstants k = ClassicConstants();
  const double silent = CurveScale(k, 0.0);  // r = 1e-7
  EXPECT_NEAR(Shape(k, 1.0, silent), 1.7975358, 1e-6);
  EXPECT_NEAR(Shape(k, 2.0, silent), 5.1858833, 1e-6);
  EXPECT_NEAR(Shape(k, 1.0, CurveScale(k, 1.0 - kRmsFloor)), 1.3134518, 1e-6);
  // The first stage only bends positive values.
  EXPECT_EQ(Shape(k, 0.0, silent), 0.0);
  EXPECT_EQ(Shape(k, -1.0, silent), -1.0);
  EXPECT_EQ(Shape(k, -1e6, silent), -1e6);
}

TEST(ArdentwerkerReference, ShapeFollowsThePlainCurveOnBothSidesOfTheKnee) {
  TArdentwerker engine(kRate);
  for (int model = 0; model < ModelCount; ++model) {
    ApplySaturationModel(engine, model);
    const TArdentwerkerParams& p = engine.CurrentParams();
    const TSaturationConstants k = SaturationConstants(p);
    for (double r : {1e-7, 0.01, 0.5, 3.0}) {
      for (double v = 1e-4; v < 4.0 * p.Shift; v *= 1.37) {
        const double plain = PlainShape(p, v, r);
        // The plain form loses k * 1e-16 to cancellation for small v; the engine's does not.
        EXPECT_NEAR(Shape(k, v, CurveScale(k, r - kRmsFloor)), plain, 1e-9 * std::abs(plain) + 1e-10)
            << ModelName(model) << " v=" << v << " r=" << r;
      }
      // Both sides meet at the knee: k + (1 + m) S.
      const double atKnee = Shape(k, p.Shift, CurveScale(k, r - kRmsFloor));
      EXPECT_NEAR(atKnee, PlainShape(p, std::nextafter(p.Shift, 1e9), r), 1e-9 * atKnee);
    }
  }
}

// ---- The loop against the plain formulas, and the stereo vector loop against the scalar one.

TEST(ArdentwerkerLoop, MonoOutputFollowsThePlainFormulas) {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  SetUserParams(engine, 18.0f);
  engine.SetParam("Dry Gain", 0, -20.0f);
  engine.SetParam("RMS Time", 0, 0.4f);  // the window Restart keeps
  engine.Restart();
  TPlainChannel plain(engine.CurrentParams(), engine.LeftChannel().WindowLength, engine.FadeInLength());

  // A tone, then one loud enough to pass the knee, then silence (where the sum drifts).
  TTestSignal quiet(0.4), loud(120.0, 97.0);
  std::vector<float> buffer(480);
  double worst = 0.0;
  for (int b = 0; b < 60; ++b) {
    for (float& x : buffer) x = b < 20 ? quiet.Next(0) : b < 40 ? loud.Next(0) : 0.0f;
    std::vector<float> expected(buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i) expected[i] = plain.Process(buffer[i]);
    TEngineBlock block;
    block.Inputs[0] = block.Outputs[0] = buffer.data();
    block.SampleFrames = static_cast<int32_t>(buffer.size());
    engine.ProcessMono(block);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      ASSERT_TRUE(std::isfinite(buffer[i]));
      worst = std::max(worst, std::abs(static_cast<double>(buffer[i]) - expected[i]) /
                                  std::max(1.0, std::abs(static_cast<double>(expected[i]))));
    }
  }
  EXPECT_LT(worst, 1e-6);
}

TEST(ArdentwerkerLoop, StereoEqualsScalarPerChannelThroughFadesAndSwitches) {
  TArdentwerker stereo(kRate), leftOnly(kRate), rightOnly(kRate);
  for (TArdentwerker* engine : {&stereo, &leftOnly, &rightOnly}) {
    ApplySaturationModel(*engine, kClassic);
    SetUserParams(*engine, 12.0f);
    engine->Restart();
  }
  TTestSignal signal(0.7, 313.0);
  TStereoBlock block;
  // Block sizes that split fades at odd places; changes with and without a fade.
  const int sizes[] = {1, 333, 1024, 4096, 7, 2000, 6174, 512, 4410, 999};
  for (int round = 0; round < 30; ++round) {
    if (round == 3) {
      for (TArdentwerker* engine : {&stereo, &leftOnly, &rightOnly}) ApplySaturationModel(*engine, 4);
    }
    if (round == 9) {
      for (TArdentwerker* engine : {&stereo, &leftOnly, &rightOnly}) engine->SetParam("EQ 2 Gain", 1, 9.0f);
    }
    if (round == 14) {
      for (TArdentwerker* engine : {&stereo, &leftOnly, &rightOnly}) engine->SetParam("Drive", 0, 30.0f);
    }
    const int n = sizes[round % 10];
    block.Fill(signal, n);
    std::vector<float> left = block.Left, right = block.Right;
    // The stereo engine works in place; the mono ones read and write separate buffers.
    std::vector<float> leftOut(n), rightOut(n);
    TEngineBlock monoBlock;
    monoBlock.SampleFrames = n;
    monoBlock.Inputs[0] = left.data();
    monoBlock.Outputs[0] = leftOut.data();
    leftOnly.ProcessMono(monoBlock);
    monoBlock.Inputs[0] = right.data();
    monoBlock.Outputs[0] = rightOut.data();
    rightOnly.ProcessMono(monoBlock);
    stereo.ProcessStereo(block.InPlace());
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(block.Left[i], leftOut[i]) << "round " << round << " sample " << i;
      ASSERT_EQ(block.Right[i], rightOut[i]) << "round " << round << " sample " << i;
    }
  }
  EXPECT_EQ(stereo.LeftChannel().SumSquares, leftOnly.LeftChannel().SumSquares);
  EXPECT_EQ(stereo.RightChannel().SumSquares, rightOnly.LeftChannel().SumSquares);
  EXPECT_EQ(stereo.RightChannel().HighPass.y1, rightOnly.LeftChannel().HighPass.y1);
}

TEST_F(ArdentwerkerTest, MonoLeavesTheRightChannelAlone) {
  Settle();
  Run(3000);
  const TChannel before = engine.RightChannel();
  std::vector<float> buffer(2048, 0.25f);
  TEngineBlock mono;
  mono.Inputs[0] = mono.Outputs[0] = buffer.data();
  mono.SampleFrames = 2048;
  engine.ProcessMono(mono);
  const TChannel& after = engine.RightChannel();
  EXPECT_EQ(after.SumSquares, before.SumSquares);
  EXPECT_EQ(after.RingIndex, before.RingIndex);
  EXPECT_EQ(after.Band2.y1, before.Band2.y1);
  EXPECT_EQ(after.HighPass.x1, before.HighPass.x1);
  EXPECT_EQ(after.Ring, before.Ring);
  EXPECT_NE(engine.LeftChannel().RingIndex, before.RingIndex);
}

// ---- Fades and the hand-over of settings.

TEST_F(ArdentwerkerTest, OutputFadesInAfterCreationAndRestart) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<float>& out = Run(1000);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_TRUE(engine.LeftChannel().FadingIn);
    EXPECT_EQ(engine.LeftChannel().FadeCount, 4410 - 1000);
    EXPECT_NEAR(engine.LeftChannel().FadeGain, 1000.0 / 4410, 1e-12);
    Run(4000);
    EXPECT_EQ(engine.LeftChannel().FadeCount, 0);
    EXPECT_NEAR(engine.LeftChannel().FadeGain, 1.0, 1e-12);
    EXPECT_EQ(engine.RightChannel().FadeGain, engine.LeftChannel().FadeGain);
    engine.Restart();
  }
}

TEST_F(ArdentwerkerTest, FadeRequestStaysSetUntilTaken) {
  // The high-pass commit of creation is never taken before Restart: the first change after
  // it, even one without a fade of its own, goes through a fade.
  EXPECT_TRUE(engine.FadeRequested());
  Run(6000);
  EXPECT_TRUE(engine.FadeRequested());
  engine.SetParam("EQ 3 Gain", 2, 1.0f);
  Run(16);
  EXPECT_FALSE(engine.LeftChannel().FadingIn);
  EXPECT_FALSE(engine.FadeRequested());
  RunUntilIdle();

  engine.SetParam("Bias Mix", 0, 0.3f);
  engine.SetParam("Make-Up Gain", 0, -8.0f);  // commits without a fade, must not clear the request
  EXPECT_TRUE(engine.Changed());
  EXPECT_TRUE(engine.FadeRequested());
  Run(16);
  EXPECT_FALSE(engine.Changed());
  EXPECT_FALSE(engine.FadeRequested());
  EXPECT_EQ(engine.LeftChannel().FadeCount, 6174 - 16);
}

TEST_F(ArdentwerkerTest, ChangeDuringFadeOutKeepsItsTimingAndTakesTheNewestSettings) {
  Settle();
  engine.SetParam("Drive", 0, 3.0f);
  Run(1000);
  ASSERT_EQ(engine.LeftChannel().FadeCount, 6174 - 1000);
  engine.SetParam("Drive", 0, 9.0f);
  engine.SetParam("Dry Gain", 0, -30.0f);
  Run(1000);
  EXPECT_FALSE(engine.LeftChannel().FadingIn);
  EXPECT_EQ(engine.LeftChannel().FadeCount, 6174 - 2000);
  EXPECT_EQ(engine.WorkingParams().Drive, 6.0);  // still the old settings while fading out

  // The fade-out ends at sample 6174 of the change: silence, then the newest settings fade in.
  const std::vector<float>& out = Run(4200);
  EXPECT_LT(std::abs(out[4173]), 1e-3f);
  EXPECT_EQ(out[4174], 0.0f);
  EXPECT_TRUE(engine.LeftChannel().FadingIn);
  EXPECT_EQ(engine.LeftChannel().FadeCount, 4410 - 26);
  EXPECT_EQ(engine.WorkingParams().Drive, 9.0);
  EXPECT_EQ(engine.WorkingParams().DryGain, -30.0);
}

TEST_F(ArdentwerkerTest, ChangeDuringFadeInFadesOutFromTheGainReached) {
  Settle();
  engine.SetParam("Curvature", 0, 90000.0f);
  Run(6174 + 2000);
  ASSERT_TRUE(engine.LeftChannel().FadingIn);
  const double reached = engine.LeftChannel().FadeGain;
  ASSERT_NEAR(reached, 2000.0 / 4410, 1e-9);

  engine.SetParam("Shift", 0, 800.0f);
  Run(1);
  EXPECT_FALSE(engine.LeftChannel().FadingIn);
  EXPECT_EQ(engine.LeftChannel().FadeCount, 6174 - 1);
  EXPECT_DOUBLE_EQ(engine.LeftChannel().FadeStep, -reached / 6174);
  EXPECT_DOUBLE_EQ(engine.RightChannel().FadeStep, engine.LeftChannel().FadeStep);
  Run(6173);
  EXPECT_NEAR(engine.LeftChannel().FadeGain, 0.0, 1e-12);
  EXPECT_EQ(engine.WorkingParams().ShiftSquared, 640000.0);
}

TEST_F(ArdentwerkerTest, ChangesWithoutFadeApplyAtTheNextBlock) {
  Settle();
  struct TCase {
    const char* Name;
    int32_t Index;
    float Value;
    double TArdentwerkerParams::*Field;
  };
  const TCase cases[] = {{"Make-Up Gain", 0, -7.5f, &TArdentwerkerParams::MakeUpGain},
                         {"Buffer Gain", 0, 0.5f, &TArdentwerkerParams::BufferGain},
                         {"Curve Mix", 0, 2.5f, &TArdentwerkerParams::CurveMix},
                         {"Dry Gain", 0, -12.0f, &TArdentwerkerParams::DryGain},
                         {"EQ 2 Gain", 1, 8.0f, nullptr},
                         {"EQ 4 Freq", 3, 6000.0f, nullptr},
                         {"EQ 1 Q", 0, 0.5f, nullptr}};
  for (const TCase& change : cases) {
    engine.SetParam(change.Name, change.Index, change.Value);
    EXPECT_FALSE(engine.FadeRequested()) << change.Name;
    Run(64);
    EXPECT_LE(engine.LeftChannel().FadeCount, 0) << change.Name;
    EXPECT_NEAR(engine.LeftChannel().FadeGain, 1.0, 1e-12) << change.Name;
    if (change.Field) EXPECT_EQ(engine.WorkingParams().*change.Field, change.Value) << change.Name;
  }
  // The coefficients changed at once, the filter memories carried over.
  EXPECT_EQ(engine.WorkingParams().Band2.b0, engine.CurrentParams().Band2.b0);
  EXPECT_NE(engine.LeftChannel().Band2.y1, 0.0);
}

TEST_F(ArdentwerkerTest, ChangeWithoutFadeDuringFadeOutWaitsForTheSwitch) {
  Settle();
  engine.SetParam("Out Gain", 0, -3.0f);
  Run(100);
  engine.SetParam("Make-Up Gain", 0, -5.0f);
  Run(100);
  EXPECT_EQ(engine.WorkingParams().MakeUpGain, static_cast<double>(-9.9264f));
  Run(6000);
  EXPECT_EQ(engine.WorkingParams().MakeUpGain, -5.0);
  EXPECT_EQ(engine.WorkingParams().OutGain, -3.0);
}

TEST_F(ArdentwerkerTest, EmptyBlocksStillTakeChanges) {
  Settle();
  engine.SetParam("Drive", 0, 2.0f);
  TEngineBlock empty;  // no buffers at all
  engine.ProcessStereo(empty);
  EXPECT_FALSE(engine.Changed());
  EXPECT_EQ(engine.LeftChannel().FadeCount, 6174);
  empty.SampleFrames = -5;
  engine.ProcessMono(empty);
  EXPECT_EQ(engine.LeftChannel().FadeCount, 6174);
}

// ---- Settings.

TEST_F(ArdentwerkerTest, RmsWindowIsLimitedToTheRing) {
  Settle();
  engine.SetParam("RMS Time", 0, 2.0f);
  RunUntilIdle();
  EXPECT_EQ(engine.LeftChannel().WindowLength, 35281);
  engine.SetParam("RMS Time", 0, -1.0f);
  RunUntilIdle();
  EXPECT_EQ(engine.LeftChannel().WindowLength, 1);
  engine.SetParam("RMS Time", 0, 0.001f);
  RunUntilIdle();
  EXPECT_EQ(engine.LeftChannel().WindowLength, 89);
}

TEST_F(ArdentwerkerTest, DryGainAtOrBelowMinusFiftyIsOff) {
  // With the wet signal 300 dB down, the output is the dry signal alone.
  engine.SetParam("Out Gain", 0, -300.0f);
  for (float dryDb : {-50.0f, -49.9f, -6.0f}) {
    engine.SetParam("Dry Gain", 0, dryDb);
    RunUntilIdle();
    const double dry = dryDb > -50.0f ? std::pow(10.0, dryDb / 20.0) : 0.0;
    block.Fill(signal, 256);
    const std::vector<float> input = block.Left;
    engine.ProcessStereo(block.InPlace());
    for (int i = 0; i < 256; ++i)
      ASSERT_NEAR(block.Left[i], input[i] * dry, 1e-6 * std::abs(input[i] * dry) + 1e-12) << dryDb << " dB";
  }
}

TEST(ArdentwerkerSettings, BufferGainRaisesMakeUpOnlyForPositiveDrive) {
  for (float driveDb : {-6.0f, 0.0f, 8.0f}) {
    std::vector<float> outputs[2];
    for (int variant = 0; variant < 2; ++variant) {
      TArdentwerker engine(kRate);
      ApplySaturationModel(engine, kClassic);
      SetUserParams(engine, driveDb);
      engine.SetParam("Buffer Gain", 0, variant == 0 ? 0.0f : 0.25f);
      engine.Restart();
      TTestSignal signal;
      TStereoBlock block;
      block.Fill(signal, 9000);
      engine.ProcessStereo(block.InPlace());
      outputs[variant] = block.Left;
    }
    // The make-up scales the wet signal only; Dry Gain is off.
    const double expectedRatio = std::pow(10.0, std::max(driveDb, 0.0f) * 0.25 / 20.0);
    for (int i = 5000; i < 9000; i += 97) {
      if (std::abs(outputs[0][i]) < 1e-3f) continue;
      EXPECT_NEAR(outputs[1][i] / outputs[0][i], expectedRatio, 1e-5) << driveDb << " dB, sample " << i;
    }
  }
}

TEST(ArdentwerkerSettings, RegistryReachesEverySetting) {
  TArdentwerker engine(kRate);
  const char* names[] = {"Drive",      "Out Gain",  "Make-Up Gain", "Buffer Gain", "RMS Time",   "Bias Mix",
                         "Bias Mix 2", "Curve Mix", "Shift",        "Curvature",   "Const Bias", "Const Bias Polarity",
                         "Dry Gain"};
  float value = 1.25f;
  for (const char* name : names) {
    ASSERT_NE(engine.FindParam(name), nullptr) << name;
    engine.SetParam(name, 0, value);
    EXPECT_EQ(engine.FindParam(name)->Getter(0), value) << name;
    value += 1.0f;
  }
  EXPECT_EQ(engine.CurrentParams().ShiftSquared, 9.25 * 9.25);
  for (int32_t band = 0; band < 4; ++band) {
    for (const char* kind : {" Freq", " Gain", " Q"}) {
      const std::string name = "EQ " + std::to_string(band + 1) + kind;
      ASSERT_NE(engine.FindParam(name), nullptr) << name;
    }
  }
  // The band comes from the index; an index outside the bands changes nothing.
  engine.SetParam("EQ 1 Gain", 2, 6.0f);
  EXPECT_EQ(engine.CurrentParams().EqGain[2], 6.0);
  EXPECT_EQ(engine.CurrentParams().EqGain[0], 0.0);
  EXPECT_EQ(engine.FindParam("EQ 4 Gain")->Getter(2), 6.0f);
  engine.SetParam("EQ 1 Gain", 4, 3.0f);
  engine.SetParam("EQ 1 Gain", -1, 3.0f);
  for (double gain : engine.CurrentParams().EqGain) EXPECT_NE(gain, 3.0);
  // Settings that are not numbers would poison every sample after them.
  engine.SetParam("Drive", 0, std::nanf(""));
  engine.SetParam("Shift", 0, INFINITY);
  EXPECT_EQ(engine.CurrentParams().Drive, 0.0);
  EXPECT_EQ(engine.CurrentParams().ShiftSquared, 0.0);
}

TEST(ArdentwerkerSettings, BandsAtCreationAreFinitePassThroughs) {
  TArdentwerker engine(kRate);
  const TArdentwerkerParams& p = engine.WorkingParams();
  for (const TBiquadCoefs* c : {&p.Band1Pre, &p.Band2, &p.Band3, &p.Band4, &p.Band1Post}) {
    EXPECT_EQ(c->b0, 1.0);
    EXPECT_EQ(c->b1, 0.0);
    EXPECT_EQ(c->a2, 0.0);
  }
  // Every setting still 0 (no model yet): the shaper has no knee and the output stays finite.
  std::vector<float> buffer(8192, 0.5f);
  TEngineBlock block;
  block.Inputs[0] = block.Inputs[1] = block.Outputs[0] = block.Outputs[1] = buffer.data();
  block.SampleFrames = 8192;
  engine.ProcessStereo(block);
  for (float x : buffer) ASSERT_TRUE(std::isfinite(x));
}

TEST(ArdentwerkerSettings, BandOneCancelsForSmallSignalsBandTwoDoesNot) {
  // Small enough that both curves act as fixed gains around their bias point.
  auto outputRms = [](const char* gainName, int32_t band) {
    TArdentwerker engine(kRate);
    ApplySaturationModel(engine, kClassic);
    SetUserParams(engine, 0.0f);
    for (int32_t b = 0; b < 4; ++b) {
      engine.SetParam("EQ " + std::to_string(b + 1) + " Freq", b, 1000.0f);
      engine.SetParam("EQ " + std::to_string(b + 1) + " Gain", b, 0.0f);
    }
    if (gainName) engine.SetParam(gainName, band, 12.0f);
    engine.Restart();
    TTestSignal signal(1e-3, 1000.0);
    TStereoBlock block;
    double sum = 0.0;
    for (int b = 0; b < 40; ++b) {
      block.Fill(signal, 4410);
      engine.ProcessStereo(block.InPlace());
      if (b >= 30)
        for (float x : block.Left) sum += static_cast<double>(x) * x;
    }
    return std::sqrt(sum / (10 * 4410));
  };
  const double flat = outputRms(nullptr, 0);
  EXPECT_NEAR(outputRms("EQ 1 Gain", 0) / flat, 1.0, 0.01);
  EXPECT_GT(outputRms("EQ 2 Gain", 1) / flat, 2.0);
}

// ---- Hostile signals and the caller's floating-point mode.

TEST_F(ArdentwerkerTest, LoudBurstsThenSilenceStayFinite) {
  // The running sum adds each square at full precision and later subtracts its 32-bit copy,
  // so after loud signal it ends a little above or below where it should. "Warm" has almost
  // no constant bias: in long silence its window empties to nearly zero, and the error takes
  // the sum below zero after some bursts, which must not reach the square root. Both channels.
  ApplySaturationModel(engine, 6);
  engine.SetParam("Drive", 0, 0.0f);
  Settle();
  ASSERT_EQ(engine.LeftChannel().WindowLength, 3052);
  std::vector<float> left(8820), right(8820);
  TEngineBlock stereo;
  stereo.Inputs[0] = stereo.Outputs[0] = left.data();
  stereo.Inputs[1] = stereo.Outputs[1] = right.data();
  stereo.SampleFrames = 8820;
  TEngineBlock mono = stereo;
  for (int burst = 0; burst < 12; ++burst) {
    TTestSignal loud(2.0 + 3.0 * burst, 50.0 + 13.0 * burst);
    for (int b = 0; b < 20; ++b) {
      for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = b == 0 ? loud.Next(0) : 0.0f;
        right[i] = b == 0 ? loud.Next(1) : 0.0f;
      }
      if (burst % 3 == 2)
        engine.ProcessMono(mono);
      else
        engine.ProcessStereo(stereo);
      for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "burst " << burst << " block " << b;
      ASSERT_GE(engine.LeftChannel().SumSquares, 0.0);
      ASSERT_GE(engine.RightChannel().SumSquares, 0.0);
    }
  }
}

TEST_F(ArdentwerkerTest, BlocksRestoreTheCallersFloatingPointMode) {
  const unsigned saved = _mm_getcsr();
  for (unsigned mode : {saved & ~0x8040u, saved | 0x8040u}) {
    _mm_setcsr(mode);
    Run(64);
    TEngineBlock mono = block.InPlace();
    engine.ProcessMono(mono);
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, mode & ~0x3Fu);  // the exception flags may be raised
  }
  _mm_setcsr(saved);
}

// ---- Threads.

TEST_F(ArdentwerkerTest, AudioThreadNeverWaitsForAWriter) {
  Settle();
  std::atomic<int> stage{0};
  std::thread writer([&] {
    TWriteGuard hold(engine.ParamLock());
    engine.SetParam("Drive", 0, 12.0f);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
  });
  while (stage != 1) std::this_thread::yield();
  Run(256);  // returns although the writer holds the lock; the change waits
  EXPECT_EQ(engine.WorkingParams().Drive, 6.0);
  EXPECT_LE(engine.LeftChannel().FadeCount, 0);
  stage = 2;
  writer.join();
  Run(256);
  EXPECT_EQ(engine.LeftChannel().FadeCount, 6174 - 256);
}

// A whole model, not a mixture of two.
bool HoldsOneModel(const TArdentwerkerParams& p) {
  // The model settings in the table's entry order.
  const double values[10] = {p.BiasMix,   p.BiasMix2, p.BufferGain, p.ConstBias, p.ConstBiasPolarity,
                             p.Curvature, p.CurveMix, p.MakeUpGain, p.RmsTime,   p.Shift};
  for (const TSaturationModel& model : ModelTable) {
    bool same = true;
    for (int e = 0; e < 10; ++e) same &= values[e] == model.Settings[e].Value;
    if (same) return true;
  }
  return false;
}

TEST(ArdentwerkerThreads, SettingsAndModelsWhileProcessing) {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  SetUserParams(engine);
  engine.Restart();
  std::atomic<bool> done{false};
  std::atomic<int> badSamples{0}, mixedModels{0}, blocks{0};

  std::thread parameters([&] {
    for (int i = 0; i < 3000; ++i) {
      ApplySaturationModel(engine, i % ModelCount);
      if (i % 10 == 0) {
        engine.SetParam("Drive", 0, static_cast<float>(i % 24));
        engine.SetParam("EQ 2 Gain", 1, static_cast<float>(i % 13) - 6.0f);
        engine.SetParam("Dry Gain", 0, i % 20 ? -100.0f : -20.0f);
      }
    }
    done = true;
  });

  // The audio thread: empty blocks (which only take changes) between blocks of varying size,
  // stereo and mono. The settings it takes must always be one whole model.
  TTestSignal signal;
  TStereoBlock block;
  int n = 0;
  while (!done || blocks < 50) {
    block.Fill(signal, n % 2 ? 0 : 64 + (n * 37) % 700);
    ++n;
    if (n % 5 == 0)
      engine.ProcessMono(block.InPlace());
    else
      engine.ProcessStereo(block.InPlace());
    for (float x : block.Left) badSamples += !std::isfinite(x);
    const TChannel& left = engine.LeftChannel();
    const bool fadingOut = left.FadeCount > 0 && !left.FadingIn;
    mixedModels += !HoldsOneModel(engine.WorkingParams()) || (fadingOut && !HoldsOneModel(engine.PendingParams()));
    ++blocks;
  }
  parameters.join();
  EXPECT_EQ(badSamples, 0);
  EXPECT_EQ(mixedModels, 0);
}
