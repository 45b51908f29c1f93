// The FR unit: the noise floor, the band that shapes it without touching the program signal,
// the resampling round trip, hostile host samples, denormals, and stereo against per channel.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/DenormalGuard.h"
#include "dsp/FloorReducer.h"
#include "tests/dsp/DspTestAccess.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRate = 44100;

using TSignal = std::vector<float>;

void Configure(TFloorReducer& unit, double freq, double bandwidth, double gain, uint32_t seed) {
  unit.SetFreq(freq);
  unit.SetBandwidth(bandwidth);
  unit.SetGain(gain);
  unit.UpdateCoefficients();
  unit.SetSeed(seed);
}

TSignal Up(TFloorReducer& unit, const TSignal& in) {
  TSignal out(2 * in.size());
  unit.Upsample(static_cast<int32_t>(in.size()), out.data(), in.data());
  return out;
}

TSignal Sine(int count, double freq, double amplitude) {
  TSignal s(count);
  for (int n = 0; n < count; ++n) s[n] = static_cast<float>(amplitude * std::sin(2.0 * kPi * freq * n / kRate));
  return s;
}

// Complex amplitude of the component at freq (whole periods only, so no leakage).
std::complex<double> Component(const TSignal& s, double freq, double rate, int first, int count) {
  std::complex<double> sum = 0.0;
  for (int n = first; n < first + count; ++n) sum += double(s[n]) * std::polar(1.0, -2.0 * kPi * freq * n / rate);
  return 2.0 * sum / double(count);
}

// Power within ±100 Hz of freq, from the Hann-windowed DFT bins there.
double PowerAround(const TSignal& s, double freq, double rate) {
  const double bin = rate / s.size();
  double power = 0.0;
  for (double f = std::ceil((freq - 100.0) / bin) * bin; f <= freq + 100.0; f += bin) {
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < s.size(); ++n)
      sum += (0.5 - 0.5 * std::cos(2.0 * kPi * n / s.size())) * s[n] * std::polar(1.0, -2.0 * kPi * f * n / rate);
    power += std::norm(sum);
  }
  return power;
}

double Rms(const TSignal& s) {
  double sum = 0.0;
  for (float x : s) sum += double(x) * x;
  return std::sqrt(sum / s.size());
}

bool SameBits(const TSignal& a, const TSignal& b) {
  // An empty signal has no data pointer to hand memcmp.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool SameState(const TFloorReducer& a, const TFloorReducer& b) {
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  auto sameFilter = [&](const THalfBandFilter& x, const THalfBandFilter& y) {
    return same(x.PrevB(), y.PrevB()) &&
           std::memcmp(x.Memories().data(), y.Memories().data(), x.Memories().size() * sizeof(TAllpassMemory)) == 0;
  };
  const TFloorReducerTestAccess x = Inspect(a), y = Inspect(b);
  return x.Seed() == y.Seed() && same(x.CutState(), y.CutState()) && same(x.BoostState(), y.BoostState()) &&
         sameFilter(x.UpFilter(), y.UpFilter()) && sameFilter(x.DownFilter(), y.DownFilter());
}

}  // namespace

TEST(FloorReducer, NoiseFloorOfEachSeed) {
  TFloorReducer a(kRate), b(kRate), again(kRate);
  Configure(a, 8000.0, 1.0, 0.0, 1);
  Configure(b, 8000.0, 1.0, 0.0, 4166666);
  Configure(again, 8000.0, 1.0, 0.0, 1);
  const TSignal silence(65536, 0.0f);
  const TSignal noiseA = Up(a, silence), noiseB = Up(b, silence);
  EXPECT_TRUE(SameBits(noiseA, Up(again, silence)));
  // White noise of peak 2^-20 (RMS peak / sqrt 3); zero-stuffed and low-passed, a quarter of the
  // power remains.
  EXPECT_NEAR(Rms(noiseA) / (std::ldexp(1.0, -20) / std::sqrt(3.0) / 2.0), 1.0, 0.02);
  double cross = 0.0;
  for (size_t n = 0; n < noiseA.size(); ++n) cross += double(noiseA[n]) * noiseB[n];
  EXPECT_LT(std::abs(cross / (noiseA.size() * Rms(noiseA) * Rms(noiseB))), 0.05);
}

TEST(FloorReducer, NoiseStepOfTheFirstSample) {
  // A band the design cannot place is a pass-through, so the first output is the doubled input
  // plus one noise step, through branch A's sections. The step reads the new state as signed.
  TFloorReducer unit(kRate);
  Configure(unit, 0.97 * kRate, 1.0, 12.0, 1000000);
  const TSignal out = Up(unit, {0.25f});
  EXPECT_EQ(Inspect(unit).Seed(), 2207002879u);  // 1000000 * 2207 + 2879
  const double noise = -2087964417.0 * -0x1p-51;
  EXPECT_EQ(out[0], static_cast<float>(0.5 * (kHalfBandCoefsA[1] * (kHalfBandCoefsA[0] * (2.0 * 0.25 + noise)))));
}

TEST(FloorReducer, BandLiftsTheNoiseButNotTheProgramSignal) {
  // Same seeds: the runs differ only in what the band does.
  auto run = [](double gain, const TSignal& in) {
    TFloorReducer unit(kRate);
    Configure(unit, 8000.0, 1.0, gain, 777);
    return Up(unit, in);
  };
  const TSignal silence(16384, 0.0f), tone = Sine(16384, 8000.0, 0.4);  // right at the band's centre
  const TSignal flatTone = run(0.0, tone), flatNoise = run(0.0, silence);
  const TSignal liftedTone = run(12.0, tone), liftedNoise = run(12.0, silence);
  // What the program signal adds to the output is the same with and without the band, and is
  // plain up-sampling.
  THalfBandFilter plain;
  for (size_t n = 0; n < flatTone.size(); ++n) {
    ASSERT_NEAR(liftedTone[n] - liftedNoise[n], flatTone[n] - flatNoise[n], 3e-7) << n;
    ASSERT_NEAR(flatTone[n] - flatNoise[n], plain.Process(n % 2 ? 0.0 : 2.0 * tone[n / 2]), 3e-7) << n;
  }
  // The noise rises by the band's gain at its centre and stays put far away from it.
  const double rate = 2.0 * kRate;
  EXPECT_NEAR(10.0 * std::log10(PowerAround(liftedNoise, 8000.0, rate) / PowerAround(flatNoise, 8000.0, rate)), 12.0,
              0.3);
  EXPECT_NEAR(10.0 * std::log10(PowerAround(liftedNoise, 500.0, rate) / PowerAround(flatNoise, 500.0, rate)), 0.0, 0.3);
}

TEST(FloorReducer, BandsTheDesignCannotPlaceArePassThroughs) {
  // At or above 0.96 of the rate; zero frequency or bandwidth; so close to the Nyquist frequency
  // and so wide that sinh overflows.
  const double cases[][3] = {
      {0.96 * kRate, 1.0, 12.0}, {0.0, 1.0, 12.0}, {8000.0, 0.0, 12.0}, {22000.0, 25.0, 100.0}, {22000.0, 5.0, 0.0}};
  for (const auto& band : cases) {
    TFloorReducer unit(kRate);
    Configure(unit, band[0], band[1], band[2], 0);
    for (const TBiquadCoefs& c : {Inspect(unit).CutCoefs(), Inspect(unit).BoostCoefs()})
      EXPECT_TRUE(c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0) << band[0] << " Hz";
  }
}

TEST(FloorReducer, UpThenDownDelaysLowFrequenciesByAboutTwoSamples) {
  TFloorReducer unit(kRate);
  Configure(unit, 8000.0, 1.0, 18.0, 5);
  const double freq = 441.0;  // 100 host samples per period
  const TSignal in = Sine(6000, freq, 0.5);
  TSignal high = Up(unit, in), out(in.size());
  unit.Downsample(static_cast<int32_t>(out.size()), out.data(), high.data());
  const std::complex<double> ratio = Component(out, freq, kRate, 1000, 4000) / Component(in, freq, kRate, 1000, 4000);
  EXPECT_NEAR(std::abs(ratio), 1.0, 1e-4);
  EXPECT_NEAR(-std::arg(ratio) / (2.0 * kPi * freq / kRate), 2.0, 0.1);
}

TEST(FloorReducer, HostileSamplesAreSilencedOrClampedAndClearForgetsThem) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  TSignal hostile = Sine(300, 3000.0, 0.5), tame = hostile;
  const float bad[] = {nan, inf, -inf, 1e30f, -3.4e38f, 2e6f, -33.0f}, good[] = {0, 0, 0, 32.0f, -32.0f, 32.0f, -32.0f};
  for (int i = 0; i < 7; ++i) hostile[100 + 7 * i] = bad[i], tame[100 + 7 * i] = good[i];
  TFloorReducer hurt(kRate), spared(kRate), fresh(kRate);
  Configure(hurt, 8000.0, 2.0, 40.0, 3);
  Configure(spared, 8000.0, 2.0, 40.0, 3);
  EXPECT_TRUE(SameBits(Up(hurt, hostile), Up(spared, tame)));
  const TSignal in = Sine(300, 500.0, 0.5);
  TSignal high = Up(hurt, in), out(in.size());
  EXPECT_TRUE(SameBits(high, Up(spared, in)));
  hurt.Downsample(static_cast<int32_t>(out.size()), out.data(), high.data());
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
  // Clear (a suspend) forgets the signal but keeps the noise generator going.
  const uint32_t seed = Inspect(hurt).Seed();
  hurt.Clear();
  Configure(fresh, 8000.0, 2.0, 40.0, seed);
  EXPECT_TRUE(SameState(hurt, fresh));
}

TEST(FloorReducer, SilenceAfterASoundLeavesNoDenormalsUnderTheDriversGuard) {
  // The cut filter never sees the noise, and the down-sampler gets whatever the engine gives:
  // here an impulse, then plain silence for long enough to decay through the whole range.
  const TDenormalGuard denormals;
  auto clean = [](double v) { return std::fpclassify(v) != FP_SUBNORMAL; };
  TFloorReducer unit(kRate);
  Configure(unit, 8000.0, 0.2, 60.0, 1);
  TSignal in(64, 0.0f), high(128), low(64);
  for (int block = 0; block < 2000; ++block) {
    in[0] = block == 0 ? 1.0f : 0.0f;
    unit.Upsample(64, high.data(), in.data());
    std::fill(high.begin(), high.end(), 0.0f);
    high[0] = in[0];
    unit.Downsample(64, low.data(), high.data());
    for (float s : low) ASSERT_TRUE(clean(s)) << block;
    const TBiquadState& cut = Inspect(unit).CutState();
    ASSERT_TRUE(clean(cut.x1) && clean(cut.x2) && clean(cut.y1) && clean(cut.y2)) << block;
    for (const TAllpassMemory& m : Inspect(unit).DownFilter().Memories())
      ASSERT_TRUE(clean(m.u1) && clean(m.u2) && clean(m.y1) && clean(m.y2)) << block;
  }
}

// At 0 dB the band's filters pass everything unchanged and are skipped, their memories
// following the signal: a unit a billionth of a dB away computes them, and the two stay within
// rounding through a boost switched on and off again, after which the skip resumes.
TEST(FloorReducer, ABandAtZeroDbIsSkippedAndSwitchesOnFromTheSignal) {
  TFloorReducer skipped(kRate), computed(kRate);
  Configure(skipped, 2500.0, 1.0, 0.0, 7);
  Configure(computed, 2500.0, 1.0, 1e-9, 7);
  const TSignal tone = Sine(512, 440.0, 0.8);
  double worst = 0.0;
  for (int block = 0; block < 40; ++block) {
    const bool boosted = block >= 10 && block < 20;
    Configure(skipped, 2500.0, 1.0, boosted ? 30.0 : 0.0, Inspect(skipped).Seed());
    Configure(computed, 2500.0, 1.0, boosted ? 30.0 : 1e-9, Inspect(computed).Seed());
    const TSignal a = Up(skipped, tone), b = Up(computed, tone);
    for (size_t n = 0; n < a.size(); ++n) worst = std::max(worst, std::fabs(double(a[n]) - b[n]));
    const TBiquadState& cut = Inspect(skipped).CutState();
    if (block == 9 || block == 39) {
      EXPECT_TRUE(cut.x1 == cut.y1 && cut.x2 == cut.y2) << "not skipped in " << block;
    }
  }
  EXPECT_LT(worst, 1e-7);  // a float step of the signal
}

TEST(FloorReducerStereo, MatchesTwoSeparateUnitsBitForBit) {
  // Left and right differ in every setting, so a lane mix-up shows.
  TFloorReducer left(kRate), right(kRate), monoLeft(kRate), monoRight(kRate);
  Configure(left, 2500.0, 0.7, 30.0, 41666);
  Configure(monoLeft, 2500.0, 0.7, 30.0, 41666);
  Configure(right, 12000.0, 2.0, 9.0, 4166666);
  Configure(monoRight, 12000.0, 2.0, 9.0, 4166666);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 3e7f,
                           -0.0f, 1e-40f};
  int block = 0;
  for (int n : {0, 1, 2, 5, 64, 511, 512, 3}) {
    TSignal inL(n), inR(n), highL(2 * n), highR(2 * n), lowL(n), lowR(n), monoLowL(n), monoLowR(n);
    for (int k = 0; k < n; ++k) inL[k] = sample(random), inR[k] = sample(random);
    if (n > 4) inL[n / 2] = hostile[block % 5], inR[n / 3] = hostile[(block + 2) % 5];
    TFloorReducer::UpsampleStereo(left, right, n, highL.data(), highR.data(), inL.data(), inR.data());
    ASSERT_TRUE(SameBits(highL, Up(monoLeft, inL)) && SameBits(highR, Up(monoRight, inR))) << block;
    // Something of the engine's in between: a curve, and exact zeros now and then.
    for (float& s : highL) s = std::tanh(3.0f * s);
    for (float& s : highR) s = s > 0.5f ? 0.0f : s;
    TFloorReducer::DownsampleStereo(left, right, n, lowL.data(), lowR.data(), highL.data(), highR.data());
    monoLeft.Downsample(n, monoLowL.data(), highL.data());
    monoRight.Downsample(n, monoLowR.data(), highR.data());
    ASSERT_TRUE(SameBits(lowL, monoLowL) && SameBits(lowR, monoLowR)) << block;
    ASSERT_TRUE(SameState(left, monoLeft) && SameState(right, monoRight)) << block;
    ++block;
  }
}

TEST(FloorReducerStereo, SharedAndOverlappingBuffers) {
  const int n = 300;
  const TSignal in = Sine(n, 700.0, 0.6);
  TFloorReducer refL(kRate), refR(kRate), l(kRate), r(kRate);
  for (TFloorReducer* unit : {&refL, &l}) Configure(*unit, 5000.0, 1.0, 20.0, 11);
  for (TFloorReducer* unit : {&refR, &r}) Configure(*unit, 5000.0, 1.0, 20.0, 22);
  const TSignal refHighL = Up(refL, in), refHighR = Up(refR, in);
  TSignal refLowL(n), refLowR(n);
  refL.Downsample(n, refLowL.data(), refHighL.data());
  refR.Downsample(n, refLowR.data(), refHighR.data());

  // Both channels read one buffer, which is the upper half of the left output; then both
  // down-sample in place. The per-channel entries run the same loop.
  TSignal bufL(2 * n), bufR(2 * n);
  std::copy(in.begin(), in.end(), bufL.begin() + n);
  TFloorReducer::UpsampleStereo(l, r, n, bufL.data(), bufR.data(), bufL.data() + n, bufL.data() + n);
  EXPECT_TRUE(SameBits(bufL, refHighL) && SameBits(bufR, refHighR));
  TFloorReducer::DownsampleStereo(l, r, n, bufL.data(), bufR.data(), bufL.data(), bufR.data());
  EXPECT_TRUE(std::equal(refLowL.begin(), refLowL.end(), bufL.begin()));
  EXPECT_TRUE(std::equal(refLowR.begin(), refLowR.end(), bufR.begin()));
}
