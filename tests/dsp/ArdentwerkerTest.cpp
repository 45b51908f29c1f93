// The saturation engine: reference values, the loop against the plain formulas and the stereo
// vector loop against the scalar one, the fades and hand-over of settings, hostile signals,
// and two threads using one engine as a host does.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "dsp/Ardentwerker.h"
#include "dsp/FloorReducer.h"
#include "dsp/SaturationLoop.h"
#include "dsp/SaturationModels.h"
#include "tests/dsp/DspTestAccess.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRate = 88200;
constexpr int kClassic = 0;

// A tone with the low-level noise floor the FR unit always adds; the right channel differs.
class TTestSignal {
 public:
  explicit TTestSignal(double amplitude = 0.4, double hz = 440.0) : FAmplitude(amplitude), FHz(hz) {}
  float Next(int channel) {
    FNoise = FNoise * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(FNoise >> 8) / 16777216.0 - 0.5) * 2e-5;
    return static_cast<float>(FAmplitude * std::sin(2.0 * kPi * FHz * FPosition[channel]++ / kRate + channel) + noise);
  }

 private:
  double FAmplitude, FHz;
  int64_t FPosition[2] = {0, 0};
  uint32_t FNoise = 12345;
};

void SetUserParams(TArdentwerker& engine, float driveDb = 6.0f) {
  const float freqs[4] = {120.0f, 900.0f, 3500.0f, 11000.0f}, gains[4] = {4.0f, -3.0f, 5.0f, 2.0f};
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

// One block at the engine rate, processed in place like the driver's scratch buffer.
struct TStereoBlock {
  std::vector<float> Left, Right;
  void Fill(TTestSignal& signal, int n) {
    Left.resize(n);
    Right.resize(n);
    for (int i = 0; i < n; ++i) Left[i] = signal.Next(0), Right[i] = signal.Next(1);
  }
  TEngineBlock InPlace() {
    TEngineBlock block;
    block.Inputs[0] = block.Outputs[0] = Left.data();
    block.Inputs[1] = block.Outputs[1] = Right.data();
    block.SampleFrames = static_cast<int32_t>(Left.size());
    return block;
  }
};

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
    const TArdentwerkerTestAccess state = Inspect(engine);
    for (int guard = 0; guard < 1000 && (state.LeftChannel().FadeCount > 0 || state.Changed()); ++guard) Run(512);
  }
  // Creation leaves a fade request (the high-pass commit) that the first change takes; after
  // this the engine is idle at full gain with nothing requested.
  void Settle() {
    engine.SetParam("Dry Gain", 0, -100.0f);
    Run(512);
    RunUntilIdle();
    ASSERT_FALSE(Inspect(engine).FadeRequested());
  }

  TArdentwerker engine{kRate};
  TTestSignal signal;
  TStereoBlock block;
};

// ---- The per-sample loop written plainly, as the reference for the engine's arranged form.

double PlainShape(const TArdentwerkerParams& p, double v, double r) {
  if (!(v > 0.0)) return v;
  const double k = p.Curvature / (1.0 + r * p.CurveMix), m = -k / p.ShiftSquared, d = v - p.Shift;
  const double shaped = m * d * d + k + (1.0 + m) * v;
  if (d > 0.0) return shaped;
  const double t = d / p.Shift;
  return (1.0 - t * t) * shaped + t * t * v;
}

class TPlainChannel {
 public:
  TPlainChannel(const TArdentwerkerParams& p, int32_t windowLength, int32_t fadeInLength)
      : P(p), Ring(windowLength, 0.0f), FadeCount(fadeInLength), FadeStep(1.0 / fadeInLength) {}

  // The engine fades in from a chain at rest on silence: the level where the first stage on
  // the bias alone gives back samples of that level, and each filter held still on the
  // constant it then gets.
  void Rest() {
    double level = 0.0, w = 0.0;
    for (int step = 0; step < 500; ++step) {
      w = -PlainShape(P, Bias(level + 1e-7), level + 1e-7);
      level = std::fabs(w);
    }
    std::fill(Ring.begin(), Ring.end(), static_cast<float>(w * w));
    Sum = w * w * Ring.size();
    const double r = level + 1e-7;
    const double u = HoldStill(Band4, P.Band4, HoldStill(Band3, P.Band3, HoldStill(Band2, P.Band2, w)));
    HoldStill(HighPass, P.HighPass, HoldStill(Post, P.Band1Post, PlainShape(P, u + Bias(r), r) * MakeUp()));
  }

  float Process(float in) {
    const double s = in, drive = Drive();
    const double dry = P.DryGain > -50.0 ? std::pow(10.0, P.DryGain / 20.0) : 0.0;
    const double makeUp = MakeUp();

    const double a = Pre.Process(P.Band1Pre, s * drive);
    const double r = std::sqrt(std::max(Sum / Ring.size(), 0.0)) + 1e-7;
    const double bias = Bias(r);
    const double w = -PlainShape(P, a + bias, r);
    Sum = Sum + w * w - Ring[Index];
    Ring[Index] = static_cast<float>(w * w);
    Index = (Index + 1) % Ring.size();
    const double u = Band4.Process(P.Band4, Band3.Process(P.Band3, Band2.Process(P.Band2, w)));
    const double z = HighPass.Process(P.HighPass, Post.Process(P.Band1Post, PlainShape(P, u + bias, r) * makeUp));
    const float out = static_cast<float>((z * std::pow(10.0, P.OutGain / 20.0) + s * dry) * FadeGain);
    if (FadeCount > 0) FadeGain += FadeStep, --FadeCount;
    return out;
  }

  // A change of the EQ bands, which the engine takes at its next block without a fade.
  void TakeBands(const TArdentwerkerParams& p) {
    P.Band1Pre = p.Band1Pre, P.Band2 = p.Band2, P.Band3 = p.Band3, P.Band4 = p.Band4, P.Band1Post = p.Band1Post;
  }

 private:
  double Drive() const { return std::pow(10.0, P.Drive / 20.0); }
  double MakeUp() const {
    const double makeUpDb = P.Drive >= 0.0 ? P.MakeUpGain + P.Drive * P.BufferGain : P.MakeUpGain;
    return -2.0 * std::pow(10.0, makeUpDb / 20.0) / Drive();
  }
  double Bias(double r) const {
    return (r * P.BiasMix2) * (r * P.BiasMix2) + r * P.BiasMix + P.ConstBias * P.ConstBiasPolarity * Drive();
  }
  // Runs the filter on the constant until it holds still (the 12 Hz high-pass takes longest);
  // answers its output.
  static double HoldStill(TBiquadState& state, const TBiquadCoefs& c, double x) {
    for (int i = 0; i < 400000; ++i) state.Process(c, x);
    return state.y1;
  }

  TArdentwerkerParams P;
  TBiquadState Pre, Band2, Band3, Band4, Post, HighPass;
  std::vector<float> Ring;
  std::size_t Index = 0;
  double Sum = 0.0, FadeGain = 0.0;
  int32_t FadeCount;
  double FadeStep;
};

// A whole model, not a mixture of two (the model settings in the table's entry order).
bool HoldsOneModel(const TArdentwerkerParams& p) {
  const double values[10] = {p.BiasMix,   p.BiasMix2, p.BufferGain, p.ConstBias, p.ConstBiasPolarity,
                             p.Curvature, p.CurveMix, p.MakeUpGain, p.RmsTime,   p.Shift};
  for (const TSaturationModel& model : ModelTable) {
    bool same = true;
    for (int e = 0; e < 10; ++e) same &= values[e] == model.Settings[e].Value;
    if (same) return true;
  }
  return false;
}

}  // namespace

// ---- Reference values.

TEST(ArdentwerkerReference, ValuesAt88200Hz) {
  TArdentwerker engine(kRate);
  EXPECT_EQ(Inspect(engine).LeftChannel().RingCapacity, 35281);
  EXPECT_EQ(Inspect(engine).FadeOutLength(), 6174);
  EXPECT_EQ(Inspect(engine).FadeInLength(), 4410);
  EXPECT_DOUBLE_EQ(Inspect(engine).FadeOutStep(), 1.0 / 6174);
  const TBiquadCoefs& hp = Inspect(engine).CurrentParams().HighPass;
  EXPECT_NEAR(hp.b0, 0.99940652, 1e-8);
  EXPECT_EQ(hp.b2, hp.b0);
  EXPECT_NEAR(hp.b1, -1.99881304, 1e-8);
  EXPECT_NEAR(hp.a1, -1.99881268, 1e-8);
  EXPECT_NEAR(hp.a2, 0.99881341, 1e-8);

  // The window is the whole ring at creation; a restart, like a switch, takes the working
  // settings' RMS Time, whatever the host's call order.
  EXPECT_EQ(Inspect(engine).LeftChannel().WindowLength, 35281);
  ApplySaturationModel(engine, kClassic);
  engine.Restart();
  EXPECT_EQ(Inspect(engine).LeftChannel().WindowLength, 1641);
  std::vector<float> silence(8192, 0.0f);
  TEngineBlock block;
  block.Inputs[0] = block.Inputs[1] = block.Outputs[0] = block.Outputs[1] = silence.data();
  block.SampleFrames = 8192;
  engine.SetParam("Drive", 0, 1.0f);
  engine.ProcessStereo(block);
  EXPECT_EQ(Inspect(engine).LeftChannel().WindowLength, 1641);
  EXPECT_EQ(Inspect(engine).RightChannel().LastIndex, 1640);

  engine.SetSampleRate(44100);  // halves round to even: 3087 and 2205
  EXPECT_EQ(Inspect(engine).FadeOutLength(), 3087);
  EXPECT_EQ(Inspect(engine).FadeInLength(), 2205);
}

TEST(ArdentwerkerReference, ShapeValuesAndThePlainCurve) {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  const TSaturationConstants classic = SaturationConstants(Inspect(engine).CurrentParams());
  const double silent = CurveScale(classic, 0.0);  // r = 1e-7
  EXPECT_NEAR(Shape(classic, 1.0, silent), 1.7975358, 1e-6);
  EXPECT_NEAR(Shape(classic, 2.0, silent), 5.1858833, 1e-6);
  EXPECT_NEAR(Shape(classic, 1.0, CurveScale(classic, 1.0 - kRmsFloor)), 1.3134518, 1e-6);
  EXPECT_EQ(Shape(classic, 0.0, silent), 0.0);
  EXPECT_EQ(Shape(classic, -1.0, silent), -1.0);

  // Every model, both sides of the knee. The plain form loses Curvature * 1e-16 to
  // cancellation for small v; the engine's multiplied-out form does not.
  for (int model = 0; model < ModelCount; ++model) {
    ApplySaturationModel(engine, model);
    const TArdentwerkerParams& p = Inspect(engine).CurrentParams();
    const TSaturationConstants k = SaturationConstants(p);
    for (double r : {1e-7, 0.5, 3.0}) {
      for (double v = 1e-4; v < 4.0 * p.Shift; v *= 1.37) {
        const double plain = PlainShape(p, v, r);
        EXPECT_NEAR(Shape(k, v, CurveScale(k, r - kRmsFloor)), plain, 1e-9 * std::abs(plain) + 1e-10)
            << ModelName(model) << " v=" << v << " r=" << r;
      }
    }
  }
}

// ---- The loops.

TEST(ArdentwerkerLoop, MonoOutputFollowsThePlainFormulas) {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  SetUserParams(engine, 18.0f);
  engine.SetParam("Dry Gain", 0, -20.0f);
  engine.SetParam("RMS Time", 0, 0.4f);  // the window Restart keeps
  engine.Restart();
  TPlainChannel plain(Inspect(engine).CurrentParams(), Inspect(engine).LeftChannel().WindowLength,
                      Inspect(engine).FadeInLength());
  plain.Rest();
  // A tone, then one loud enough to pass the knee, then silence.
  TTestSignal quiet(0.4), loud(120.0, 97.0);
  std::vector<float> buffer(480), expected(480);
  TEngineBlock block;
  block.Inputs[0] = block.Outputs[0] = buffer.data();
  block.SampleFrames = 480;
  double worst = 0.0;
  for (int b = 0; b < 60; ++b) {
    for (int i = 0; i < 480; ++i) {
      buffer[i] = b < 20 ? quiet.Next(0) : b < 40 ? loud.Next(0) : 0.0f;
      expected[i] = plain.Process(buffer[i]);
    }
    engine.ProcessMono(block);
    for (int i = 0; i < 480; ++i)
      worst = std::max(worst, std::abs(buffer[i] - static_cast<double>(expected[i])) / std::max(1.0f, std::abs(expected[i])));
  }
  EXPECT_LT(worst, 1e-6);  // float rounding of the output
}

// Tone bands at exactly 0 dB pass the signal unchanged and are skipped, while their memories
// keep following it. The plain formulas compute them: the loop's output keeps to them when one band
// is switched to a boost mid-stream (a stale or cleared memory would step) and back to 0 dB
// (where the filter first rings out what it held), and the skip resumes after that.
TEST(ArdentwerkerLoop, BandsAtZeroDbAreSkippedAndSwitchOnFromTheSignal) {
  // Band 1's pre-filter is always computed (it feeds the level); its post-filter is skipped.
  TBiquadState TChannel::* const filters[] = {&TChannel::Band1Post, &TChannel::Band2, &TChannel::Band3,
                                              &TChannel::Band4};
  for (int32_t band : {0, 1, 3}) {
    TArdentwerker engine(kRate);
    ApplySaturationModel(engine, kClassic);
    SetUserParams(engine, 18.0f);
    const std::string gain = "EQ " + std::to_string(band + 1) + " Gain";
    for (int32_t b = 0; b < 4; ++b) engine.SetParam("EQ " + std::to_string(b + 1) + " Gain", b, 0.0f);
    const TArdentwerkerParams flat = Inspect(engine).CurrentParams();
    engine.SetParam(gain, band, 9.0f);
    const TArdentwerkerParams boosted = Inspect(engine).CurrentParams();
    ASSERT_TRUE(IsIdentity(flat.Band1Pre) && IsIdentity(flat.Band2) && IsIdentity(flat.Band4));
    const TSaturationConstants k = SaturationConstants(flat);
    // The channel at rest, its fade ending after the first sample (as the plain one's).
    TChannel channel(kRate);
    channel.SetRmsTime(flat.RmsTime);
    SettleAtRest(channel, RestingState(flat, k));
    channel.FadeCount = 1, channel.FadeStep = 1.0, channel.FadeGain = 0.0;
    TPlainChannel plain(flat, channel.WindowLength, 1);
    plain.Rest();
    TTestSignal signal(0.4, 313.0);
    std::vector<float> in(480), out(480);
    double worst = 0.0;
    for (int b = 0; b < 80; ++b) {
      const TArdentwerkerParams& p = b >= 20 && b < 30 ? boosted : flat;
      plain.TakeBands(p);
      for (float& s : in) s = signal.Next(0);
      ASSERT_FALSE(ProcessChannel(channel, p, k, 480, in.data(), out.data()));
      for (int i = 0; i < 480; ++i) {
        const double expected = plain.Process(in[i]);
        worst = std::max(worst, std::abs(out[i] - expected) / std::max(1.0, std::abs(expected)));
      }
    }
    EXPECT_LT(worst, 1e-6) << "band " << band + 1;  // float rounding of the output
    const TBiquadState& state = channel.*filters[band];
    EXPECT_TRUE(state.x1 == state.y1 && state.x2 == state.y2) << "band " << band + 1 << " not skipped again";
  }
}

TEST(ArdentwerkerLoop, StereoEqualsScalarPerChannelAndMonoLeavesTheRightAlone) {
  TArdentwerker stereo(kRate), leftOnly(kRate), rightOnly(kRate);
  TArdentwerker* engines[] = {&stereo, &leftOnly, &rightOnly};
  for (TArdentwerker* engine : engines) {
    ApplySaturationModel(*engine, kClassic);
    SetUserParams(*engine, 12.0f);
    engine->Restart();
  }
  TTestSignal signal(0.7, 313.0);
  TStereoBlock block;
  // Block sizes that split fades at odd places; a model, EQ changes (every band to 0 dB, where
  // the tone filters are skipped, then band 2 on again), the dry signal on and a drive change. A
  // mono block in round 20 leaves the two channels on different ring positions.
  const int sizes[] = {1, 333, 1024, 4096, 7, 2000, 6174, 512, 4410, 999};
  for (int round = 0; round < 30; ++round) {
    for (TArdentwerker* engine : engines) {
      if (round == 3) ApplySaturationModel(*engine, 4);
      if (round == 5)
        for (int32_t b = 0; b < 4; ++b) engine->SetParam("EQ " + std::to_string(b + 1) + " Gain", b, 0.0f);
      if (round == 9) engine->SetParam("EQ 2 Gain", 1, 9.0f);
      if (round == 12) engine->SetParam("Dry Gain", 0, -20.0f);
      if (round == 14) engine->SetParam("Drive", 0, 30.0f);
    }
    const int n = sizes[round % 10];
    block.Fill(signal, n);
    if (round == 20) {
      std::vector<float> leftOut(n);
      TEngineBlock mono;
      mono.SampleFrames = n;
      mono.Inputs[0] = block.Left.data(), mono.Outputs[0] = leftOut.data();
      leftOnly.ProcessMono(mono);
      stereo.ProcessMono(block.InPlace());
      for (int i = 0; i < n; ++i) ASSERT_EQ(block.Left[i], leftOut[i]) << "mono sample " << i;
      continue;
    }
    // The stereo engine works in place; the mono ones from separate buffers.
    std::vector<float> leftOut(n), rightOut(n);
    TEngineBlock mono;
    mono.SampleFrames = n;
    mono.Inputs[0] = block.Left.data(), mono.Outputs[0] = leftOut.data();
    leftOnly.ProcessMono(mono);
    mono.Inputs[0] = block.Right.data(), mono.Outputs[0] = rightOut.data();
    rightOnly.ProcessMono(mono);
    stereo.ProcessStereo(block.InPlace());
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(block.Left[i], leftOut[i]) << "round " << round << " sample " << i;
      ASSERT_EQ(block.Right[i], rightOut[i]) << "round " << round << " sample " << i;
    }
  }
  EXPECT_EQ(Inspect(stereo).RightChannel().SumSquares, Inspect(rightOnly).LeftChannel().SumSquares);

  const TChannel right = Inspect(stereo).RightChannel();
  block.Fill(signal, 2048);
  stereo.ProcessMono(block.InPlace());
  EXPECT_EQ(Inspect(stereo).RightChannel().Ring, right.Ring);
  EXPECT_EQ(Inspect(stereo).RightChannel().SumSquares, right.SumSquares);
  EXPECT_EQ(Inspect(stereo).RightChannel().Band2.y1, right.Band2.y1);
  EXPECT_EQ(Inspect(stereo).RightChannel().HighPass.x1, right.HighPass.x1);
}

// The AVX encoding of the loops gives the SSE2 one's samples bit for bit in every shape of run:
// the dry signal off and on, a fade running or not, the channels on one ring position or two.
TEST(ArdentwerkerLoop, AvxEncodingEqualsSse2) {
  if (ProcessorLoopEncoding() != TLoopEncoding::Avx) GTEST_SKIP() << "this processor has no AVX";
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  SetUserParams(engine, 18.0f);
  const TLoopEncoding encodings[2] = {TLoopEncoding::Sse2, TLoopEncoding::Avx};
  for (float dryDb : {-100.0f, -12.0f}) {
    engine.SetParam("Dry Gain", 0, dryDb);
    const TArdentwerkerParams p = Inspect(engine).CurrentParams();
    const TSaturationConstants k = SaturationConstants(p);
    for (int32_t monoFirst : {0, 5}) {
      for (int32_t fade : {0, 300}) {
        std::vector<TChannel> channels(4, TChannel(kRate));  // left and right per encoding
        std::vector<float> out[2][2];
        TTestSignal signal(0.5, 313.0);
        std::vector<float> left(1000), right(1000);
        for (TChannel& c : channels) {
          c.SetRmsTime(p.RmsTime);
          SettleAtRest(c, RestingState(p, k));
          c.FadeCount = fade, c.FadeStep = fade > 0 ? 1.0 / fade : 0.0, c.FadeGain = fade > 0 ? 0.0 : 1.0;
        }
        for (int b = 0; b < 3; ++b) {
          const int32_t n = b == 0 ? monoFirst : 1000;
          for (int32_t i = 0; i < n; ++i) left[i] = signal.Next(0), right[i] = signal.Next(1);
          for (int e = 0; e < 2; ++e) {
            out[e][0].assign(n, 0.0f), out[e][1].assign(n, 0.0f);
            TChannel& l = channels[2 * e];
            TChannel& r = channels[2 * e + 1];
            if (b == 0)
              ProcessChannel(l, p, k, n, left.data(), out[e][0].data(), encodings[e]);
            else
              ProcessChannelPair(l, r, p, k, n, left.data(), right.data(), out[e][0].data(), out[e][1].data(),
                                 encodings[e]);
          }
          ASSERT_EQ(out[0][0], out[1][0]) << "dry " << dryDb << ", mono " << monoFirst << ", fade " << fade;
          ASSERT_EQ(out[0][1], out[1][1]) << "dry " << dryDb << ", mono " << monoFirst << ", fade " << fade;
        }
        for (int side = 0; side < 2; ++side) {
          EXPECT_EQ(channels[side].LevelSum, channels[2 + side].LevelSum);
          EXPECT_EQ(channels[side].HighPass.y1, channels[2 + side].HighPass.y1);
          EXPECT_EQ(channels[side].FadeGain, channels[2 + side].FadeGain);
        }
      }
    }
  }
}

// The FR units' resampling run with the pair's loop gives the samples of up-sampling, the loop
// and down-sampling run one after the other: inside the loop (tone bands at 0 dB) and around it
// (bands on), FR band on and at 0 dB (its filters skipped), both encodings, segments starting at
// odd high-rate samples and a fade ending at an odd one.
TEST(ArdentwerkerLoop, ResamplingWithTheLoopEqualsThreeLoops) {
  constexpr int32_t kHostRate = kRate / 2, kFrames = 37;
  const int32_t segmentEnds[] = {7, 40, 2 * kFrames};
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  SetUserParams(engine, 18.0f);
  const TArdentwerkerParams bands = Inspect(engine).CurrentParams();
  for (int32_t b = 0; b < 4; ++b) engine.SetParam("EQ " + std::to_string(b + 1) + " Gain", b, 0.0f);
  const TArdentwerkerParams flat = Inspect(engine).CurrentParams();
  const struct {
    const TArdentwerkerParams& Params;
    double FrGain;
  } cases[] = {{bands, 0.0}, {bands, 30.0}, {flat, 0.0}, {flat, 30.0}};
  for (const auto& [p, frGain] : cases) {
    const TSaturationConstants k = SaturationConstants(p);
    for (TLoopEncoding encoding : {TLoopEncoding::Sse2, ProcessorLoopEncoding()}) {
      std::vector<TChannel> channels(4, TChannel(kRate));  // three loops: 0, 1; inside: 2, 3
      std::deque<TFloorReducer> reducers;
      for (int i = 0; i < 4; ++i) {
        TChannel& c = channels[i];
        c.SetRmsTime(p.RmsTime);
        SettleAtRest(c, RestingState(p, k));
        c.FadeCount = 9, c.FadeStep = 1.0 / 9, c.FadeGain = 0.0;
        TFloorReducer& r = reducers.emplace_back(kHostRate);
        r.SetFreq(3000.0), r.SetBandwidth(1.0), r.SetGain(frGain), r.SetSeed(11 + i % 2);
        r.UpdateCoefficients();
      }
      TTestSignal signal(0.5, 313.0);
      TStereoBlock in;
      for (int block = 0; block < 40; ++block) {
        in.Fill(signal, kFrames);
        std::vector<float> high[4], out[4];
        for (int i = 0; i < 4; ++i) high[i].assign(2 * kFrames, 0.0f), out[i].assign(kFrames, 0.0f);
        TFloorReducer::UpsampleStereo(reducers[0], reducers[1], kFrames, high[0].data(), high[1].data(),
                                      in.Left.data(), in.Right.data());
        const bool through = reducers[2].PassesThroughBand() && reducers[3].PassesThroughBand();
        const TPairResampling inside{&reducers[2], &reducers[3], in.Left.data(), in.Right.data(),
                                     out[2].data(), out[3].data(), through};
        for (int32_t start = 0, s = 0; start < 2 * kFrames; start = segmentEnds[s++]) {
          const int32_t n = segmentEnds[s] - start;
          ASSERT_FALSE(ProcessChannelPair(channels[0], channels[1], p, k, n, high[0].data() + start,
                                          high[1].data() + start, high[0].data() + start, high[1].data() + start,
                                          encoding));
          ASSERT_FALSE(ProcessChannelPairResampled(channels[2], channels[3], p, k, n, high[2].data() + start,
                                                   high[3].data() + start, inside, start, encoding));
        }
        TFloorReducer::DownsampleStereo(reducers[0], reducers[1], kFrames, out[0].data(), out[1].data(),
                                        high[0].data(), high[1].data());
        ASSERT_TRUE(out[0] == out[2] && out[1] == out[3]) << "FR " << frGain << " dB, block " << block;
      }
    }
  }
}

// ---- The chain at rest, where each fade-in starts.

// From cleared memories, silence leads the level window and the filters to a resting state; the
// engine works it out instead of running there. Every model, low and high drive, all four EQ
// bands set (band 1 sits before the curves, the others after): the worked-out state must be
// where the loop goes, and stay put there.
TEST(ArdentwerkerRest, TheWorkedOutRestIsWhereSilenceLeadsAndItHoldsStill) {
  for (int model = 0; model < ModelCount; ++model) {
    for (float drive : {-24.0f, 36.0f}) {
      TArdentwerker engine(kRate);
      ApplySaturationModel(engine, model);
      SetUserParams(engine, drive);
      engine.SetParam("Out Gain", 0, 36.0f);
      const TArdentwerkerParams& p = Inspect(engine).CurrentParams();
      const TSaturationConstants k = SaturationConstants(p);
      TChannel atRest(kRate), running(kRate);
      for (TChannel* channel : {&atRest, &running}) channel->SetRmsTime(p.RmsTime);
      SettleAtRest(atRest, RestingState(p, k));
      running.Clear();
      const int32_t window = running.WindowLength;
      std::vector<float> silence(window, 0.0f), out(window);
      double loudest = 0.0;
      for (int pass = 0; pass < 20 + kRate / window; ++pass) {
        ProcessChannel(running, p, k, window, silence.data(), out.data());
        ProcessChannel(atRest, p, k, window, silence.data(), out.data());
        for (float x : out) loudest = std::max(loudest, std::fabs(x * 1.0));
      }
      const std::string where = "model " + std::to_string(model) + ", drive " + std::to_string(drive);
      EXPECT_LT(loudest, 1e-7) << where;  // with Out Gain at +36 dB
      // The ring keeps 32-bit squares: the running level rests within their rounding.
      const double level = std::sqrt(atRest.SumSquares * atRest.InvWindow), offset = atRest.Band1Post.y1;
      EXPECT_NEAR(std::sqrt(running.SumSquares * running.InvWindow), level, 1e-7 * level) << where;
      EXPECT_NEAR(running.Band1Post.y1, offset, 1e-7 * std::fabs(offset) + 1e-12) << where;
      EXPECT_NEAR(running.HighPass.y1, 0.0, 1e-9) << where;
      EXPECT_NEAR(atRest.HighPass.y1, 0.0, 1e-9) << where;
    }
  }
}

// ---- Fades and the hand-over of settings.

TEST_F(ArdentwerkerTest, FadesInAfterCreationAndRestart) {
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Run(1000)[0], 0.0f);
    EXPECT_TRUE(Inspect(engine).LeftChannel().FadingIn);
    EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 4410 - 1000);
    EXPECT_NEAR(Inspect(engine).LeftChannel().FadeGain, 1000.0 / 4410, 1e-12);
    Run(4000);
    EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 0);
    EXPECT_NEAR(Inspect(engine).RightChannel().FadeGain, 1.0, 1e-12);
    engine.Restart();
  }
  // Mono blocks advance the left fade alone; the right one goes on from where it stood.
  block.Fill(signal, 4000);
  engine.ProcessMono(block.InPlace());
  Run(1000);
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 0);
  EXPECT_EQ(Inspect(engine).RightChannel().FadeCount, 4410 - 1000);
  EXPECT_NEAR(Inspect(engine).RightChannel().FadeGain, 1000.0 / 4410, 1e-12);
}

TEST_F(ArdentwerkerTest, FadeRequestStaysSetUntilTaken) {
  // The high-pass commit of creation is never taken before Restart: the first change after
  // it, even one without a fade of its own, goes through a fade.
  Run(6000);
  EXPECT_TRUE(Inspect(engine).FadeRequested());
  engine.SetParam("EQ 3 Gain", 2, 1.0f);
  Run(16);
  EXPECT_FALSE(Inspect(engine).LeftChannel().FadingIn);
  EXPECT_FALSE(Inspect(engine).FadeRequested());
  RunUntilIdle();
  // A later change without a fade does not clear a request not yet taken.
  engine.SetParam("Bias Mix", 0, 0.3f);
  engine.SetParam("Make-Up Gain", 0, -8.0f);
  EXPECT_TRUE(Inspect(engine).FadeRequested());
  Run(16);
  EXPECT_FALSE(Inspect(engine).Changed());
  EXPECT_FALSE(Inspect(engine).FadeRequested());
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 6174 - 16);
}

TEST_F(ArdentwerkerTest, ChangeDuringFadeOutKeepsItsTimingAndTakesTheNewestSettings) {
  Settle();
  engine.SetParam("Drive", 0, 3.0f);
  Run(1000);
  engine.SetParam("Drive", 0, 9.0f);
  engine.SetParam("Dry Gain", 0, -30.0f);  // no fade of its own: waits for the switch as well
  Run(1000);
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 6174 - 2000);
  EXPECT_EQ(Inspect(engine).WorkingParams().Drive, 6.0);
  EXPECT_EQ(Inspect(engine).WorkingParams().DryGain, -100.0);
  // The fade-out ends at sample 6174 of the change: silence, then the newest settings fade in.
  const std::vector<float>& out = Run(4200);
  EXPECT_LT(std::abs(out[4173]), 1e-3f);
  EXPECT_EQ(out[4174], 0.0f);
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 4410 - 26);
  EXPECT_EQ(Inspect(engine).WorkingParams().Drive, 9.0);
  EXPECT_EQ(Inspect(engine).WorkingParams().DryGain, -30.0);
}

TEST_F(ArdentwerkerTest, ChangeDuringFadeInFadesOutFromTheGainReached) {
  Settle();
  engine.SetParam("Curvature", 0, 90000.0f);
  Run(6174 + 2000);
  const double reached = Inspect(engine).LeftChannel().FadeGain;
  ASSERT_NEAR(reached, 2000.0 / 4410, 1e-9);
  engine.SetParam("Shift", 0, 800.0f);
  Run(1);
  EXPECT_FALSE(Inspect(engine).LeftChannel().FadingIn);
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 6174 - 1);
  EXPECT_DOUBLE_EQ(Inspect(engine).RightChannel().FadeStep, -reached / 6174);
  Run(6173);
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeGain, 0.0);
  EXPECT_EQ(Inspect(engine).WorkingParams().ShiftSquared, 640000.0);
}

TEST_F(ArdentwerkerTest, ChangesWithoutFadeApplyAtTheNextBlock) {
  Settle();
  const struct {
    const char* Name;
    int32_t Index;
    float Value;
  } changes[] = {{"Make-Up Gain", 0, -7.5f}, {"Buffer Gain", 0, 0.5f}, {"Curve Mix", 0, 2.5f},
                 {"Dry Gain", 0, -12.0f},    {"EQ 2 Gain", 1, 8.0f},   {"EQ 4 Freq", 3, 6000.0f}};
  for (const auto& change : changes) {
    engine.SetParam(change.Name, change.Index, change.Value);
    EXPECT_EQ(engine.FindParam(change.Name)->Getter(change.Index), change.Value);
    TEngineBlock empty;  // a block of no frames still takes the change
    engine.ProcessStereo(empty);
    EXPECT_FALSE(Inspect(engine).Changed()) << change.Name;
    Run(64);
    EXPECT_LE(Inspect(engine).LeftChannel().FadeCount, 0) << change.Name;
    EXPECT_NEAR(Inspect(engine).LeftChannel().FadeGain, 1.0, 1e-12) << change.Name;
  }
  EXPECT_EQ(Inspect(engine).WorkingParams().DryGain, -12.0);
  EXPECT_EQ(Inspect(engine).WorkingParams().Band2.b0, Inspect(engine).CurrentParams().Band2.b0);
}

// ---- Settings.

TEST_F(ArdentwerkerTest, RmsWindowStaysWithinTheRing) {
  Settle();
  for (auto [seconds, length] : {std::pair{2.0f, 35281}, {-1.0f, 1}, {0.001f, 89}}) {
    engine.SetParam("RMS Time", 0, seconds);
    RunUntilIdle();
    EXPECT_EQ(Inspect(engine).LeftChannel().WindowLength, length) << seconds;
  }
}

TEST_F(ArdentwerkerTest, DryGainAtOrBelowMinusFiftyIsOff) {
  engine.SetParam("Out Gain", 0, -300.0f);  // leaves the dry signal alone at the output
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
      engine.SetParam("Buffer Gain", 0, variant * 0.25f);
      engine.Restart();
      TTestSignal signal;
      TStereoBlock block;
      block.Fill(signal, 9000);
      engine.ProcessStereo(block.InPlace());
      outputs[variant] = block.Left;
    }
    // The make-up scales the wet signal only, and Dry Gain is off.
    const double ratio = std::pow(10.0, std::max(driveDb, 0.0f) * 0.25 / 20.0);
    for (int i = 5000; i < 9000; i += 97) {
      if (std::abs(outputs[0][i]) < 1e-3f) continue;
      EXPECT_NEAR(outputs[1][i] / outputs[0][i], ratio, 1e-5) << driveDb;
    }
  }
}

TEST(ArdentwerkerSettings, HostileBandsAndValues) {
  TArdentwerker engine(kRate);
  // At creation every band has zero frequency and bandwidth: pass-throughs. Every setting is
  // still 0 (no model), so the shaper has no knee; the output must stay finite.
  EXPECT_EQ(Inspect(engine).WorkingParams().Band1Post.b0, 1.0);
  EXPECT_EQ(Inspect(engine).WorkingParams().Band3.a1, 0.0);
  std::vector<float> buffer(4096, 0.5f);
  TEngineBlock block;
  block.Inputs[0] = block.Inputs[1] = block.Outputs[0] = block.Outputs[1] = buffer.data();
  block.SampleFrames = 4096;
  engine.ProcessStereo(block);
  for (float x : buffer) ASSERT_TRUE(std::isfinite(x));

  // A very wide band just below 0.96 of the rate overflows its design; one at 0.96 is out.
  engine.SetParam("EQ 1 Freq", 0, 0.95f * kRate);
  engine.SetParam("EQ 1 Gain", 0, 12.0f);
  engine.SetParam("EQ 1 Q", 0, 1000.0f);
  engine.SetParam("EQ 2 Freq", 1, 0.96f * kRate);
  engine.SetParam("EQ 2 Gain", 1, 12.0f);
  engine.SetParam("EQ 2 Q", 1, 1.0f);
  for (const TBiquadCoefs* c : {&Inspect(engine).CurrentParams().Band1Pre, &Inspect(engine).CurrentParams().Band1Post,
                                &Inspect(engine).CurrentParams().Band2})
    EXPECT_TRUE(c->b0 == 1.0 && c->a1 == 0.0 && c->a2 == 0.0);

  // The band comes from the index; one outside the bands changes nothing.
  engine.SetParam("EQ 1 Gain", 2, 6.0f);
  EXPECT_EQ(Inspect(engine).CurrentParams().EqGain[2], 6.0);
  engine.SetParam("EQ 1 Gain", 4, 3.0f);
  engine.SetParam("EQ 1 Gain", -1, 3.0f);
  for (double gain : Inspect(engine).CurrentParams().EqGain) EXPECT_NE(gain, 3.0);
  // Values that are not numbers would poison every sample after them.
  engine.SetParam("Drive", 0, std::nanf(""));
  engine.SetParam("Shift", 0, INFINITY);
  EXPECT_EQ(Inspect(engine).CurrentParams().Drive, 0.0);
  EXPECT_EQ(Inspect(engine).CurrentParams().ShiftSquared, 0.0);
}

TEST(ArdentwerkerSettings, BandOneCancelsForSmallSignalsBandTwoDoesNot) {
  // Small enough that both curves act as fixed gains around their bias point.
  auto outputRms = [](const char* boosted, int32_t band) {
    TArdentwerker engine(kRate);
    ApplySaturationModel(engine, kClassic);
    SetUserParams(engine, 0.0f);
    for (int32_t b = 0; b < 4; ++b) {
      engine.SetParam("EQ " + std::to_string(b + 1) + " Freq", b, 1000.0f);
      engine.SetParam("EQ " + std::to_string(b + 1) + " Gain", b, boosted && b == band ? 12.0f : 0.0f);
    }
    engine.Restart();
    TTestSignal signal(1e-3, 1000.0);
    TStereoBlock block;
    double sum = 0.0;
    for (int b = 0; b < 40; ++b) {
      block.Fill(signal, 4410);
      engine.ProcessStereo(block.InPlace());
      for (float x : block.Left) sum += b >= 30 ? static_cast<double>(x) * x : 0.0;
    }
    return std::sqrt(sum);
  };
  const double flat = outputRms(nullptr, 0);
  EXPECT_NEAR(outputRms("band 1", 0) / flat, 1.0, 0.01);
  EXPECT_GT(outputRms("band 2", 1) / flat, 2.0);
}

// ---- Hostile signals, the caller's floating-point mode, threads.

TEST_F(ArdentwerkerTest, LoudBurstsThenSilenceStayFinite) {
  // Without any bias, digital silence empties the window to exactly zero; after a loud burst
  // the rounding of the running sum then leaves it a hair above or below zero, and below must
  // not reach the square root. Both channels, both loops.
  for (const char* bias : {"Const Bias", "Bias Mix", "Bias Mix 2"}) engine.SetParam(bias, 0, 0.0f);
  engine.SetParam("Drive", 0, 12.0f);
  Settle();
  for (int burst = 0; burst < 8; ++burst) {
    TTestSignal loud(2.0 + 3.0 * burst, 50.0 + 13.0 * burst);
    for (int b = 0; b < 4; ++b) {
      if (b == 0)
        block.Fill(loud, 4410);
      else
        block.Left.assign(4410, 0.0f), block.Right.assign(4410, 0.0f);
      if (burst % 2)
        engine.ProcessMono(block.InPlace());
      else
        engine.ProcessStereo(block.InPlace());
      for (std::size_t i = 0; i < block.Left.size(); ++i)
        ASSERT_TRUE(std::isfinite(block.Left[i]) && std::isfinite(block.Right[i])) << "burst " << burst;
      ASSERT_GE(Inspect(engine).LeftChannel().SumSquares, 0.0);
    }
  }
}

TEST(ArdentwerkerHostile, RunawayAtTheTopOfEveryGainStaysFiniteAndRecovers) {
  // Above the knee the curve turns down steeply and the RMS level feeds the bias: with 72 dB of
  // gain in front of the curves a hot input makes the level run away. The output must stay
  // finite and bounded for every model, and, once the engine has started afresh, go quiet with
  // the input ("Soft" would otherwise hold itself at +78 dBFS in silence).
  for (int model = 0; model < ModelCount; ++model) {
    TArdentwerker engine(kRate);
    ApplySaturationModel(engine, model);
    SetUserParams(engine, 36.0f);
    engine.SetParam("EQ 1 Freq", 0, 100.0f);
    engine.SetParam("EQ 1 Gain", 0, 36.0f);
    engine.SetParam("Out Gain", 0, 36.0f);
    engine.Restart();
    const float level = model == 4 ? 1.0f : 31.6f;  // 31.6: the driver's limit, +30 dBFS
    TTestSignal tone(1.0, 100.0);
    TStereoBlock block;
    double tail = 0.0;
    for (int b = 0; b < 60; ++b) {
      block.Fill(tone, 2048);
      for (float& x : block.Left) x = b < 30 ? (x > 0.0f ? level : -level) : 0.0f;
      block.Right = block.Left;
      engine.ProcessStereo(block.InPlace());
      for (float x : block.Left) ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 1e6f) << ModelName(model) << " " << x;
      const TChannel& left = Inspect(engine).LeftChannel();
      ASSERT_TRUE(std::isfinite(left.SumSquares) && std::isfinite(left.HighPass.y1));
      for (float x : block.Left) tail = std::max(tail, b >= 50 ? std::abs(static_cast<double>(x)) : 0.0);
    }
    if (model == 4) {
      EXPECT_LT(tail, 1e-2);
    }
  }
}

TEST_F(ArdentwerkerTest, ANonFiniteInputSampleCostsOneSilentBlock) {
  Settle();
  for (float poison : {std::nanf(""), INFINITY}) {
    block.Fill(signal, 512);
    block.Left[100] = poison;
    engine.ProcessStereo(block.InPlace());
    for (int i = 0; i < 512; ++i) ASSERT_TRUE(block.Left[i] == 0.0f && block.Right[i] == 0.0f);
    EXPECT_TRUE(Inspect(engine).LeftChannel().FadingIn);
    RunUntilIdle();
    for (float x : Run(512)) ASSERT_TRUE(std::isfinite(x) && x != 0.0f);
  }
}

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
  EXPECT_EQ(Inspect(engine).WorkingParams().Drive, 6.0);
  EXPECT_LE(Inspect(engine).LeftChannel().FadeCount, 0);
  stage = 2;
  writer.join();
  Run(256);
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, 6174 - 256);
}

TEST(ArdentwerkerThreads, SettingsAndModelsWhileProcessing) {
  TArdentwerker engine(kRate);
  ApplySaturationModel(engine, kClassic);
  SetUserParams(engine);
  engine.Restart();
  std::atomic<bool> done{false};
  std::thread parameters([&] {
    for (int i = 0; i < 10000; ++i) {
      ApplySaturationModel(engine, i % ModelCount);
      if (i % 10 == 0) {
        engine.SetParam("Drive", 0, static_cast<float>(i % 24));
        engine.SetParam("EQ 2 Gain", 1, static_cast<float>(i % 13) - 6.0f);
        engine.SetParam("Dry Gain", 0, i % 20 ? -100.0f : -20.0f);
      }
    }
    done = true;
  });
  // Blocks of varying size, stereo and mono, each followed by a burst of empty blocks (which
  // only take changes, so they often meet a model halfway if it is not one change). The
  // settings taken must always be one whole model.
  TTestSignal signal;
  TStereoBlock block;
  int badSamples = 0, mixedModels = 0;
  for (int n = 0; !done || n < 100; ++n) {
    block.Fill(signal, 64 + (n * 37) % 700);
    if (n % 5 == 0)
      engine.ProcessMono(block.InPlace());
    else
      engine.ProcessStereo(block.InPlace());
    for (float x : block.Left) badSamples += !std::isfinite(x);
    for (int empty = 0; empty < 200; ++empty) {
      engine.ProcessStereo(TEngineBlock());
      const TArdentwerkerTestAccess state = Inspect(engine);
      const bool fadingOut = state.LeftChannel().FadeCount > 0 && !state.LeftChannel().FadingIn;
      mixedModels += !HoldsOneModel(state.WorkingParams()) || (fadingOut && !HoldsOneModel(state.PendingParams()));
    }
  }
  parameters.join();
  EXPECT_EQ(badSamples, 0);
  EXPECT_EQ(mixedModels, 0);
}
