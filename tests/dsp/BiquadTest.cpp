// The shared peaking design: the bands that pass everything through, and the +G / -G pair that
// band 1 and the FR band rely on to cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dsp/Biquad.h"

namespace {

TBiquadCoefs Peaking(double rate, double freq, double bandwidth, double gainDb) {
  if (!PeakingIsActive(rate, freq, bandwidth)) return TBiquadCoefs::PassThrough();
  return PeakingCoefs(PeakingShape(rate, freq, bandwidth), PeakingAmplitude(gainDb));
}

// The largest deviation of the filter chain's output from its input, for white noise.
template <typename TChain>
double WorstDeviation(TChain chain) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  double worst = 0.0;
  for (int n = 0; n < 4000; ++n) {
    const double x = sample(random);
    worst = std::max(worst, std::abs(chain(x) - x));
  }
  return worst;
}

}  // namespace

TEST(Biquad, PeakingBandsThatPassEverythingThrough) {
  const double rate = 88200.0;
  for (double freq : {16.0, 1000.0, 22000.0, 40000.0}) {
    for (double bandwidth : {0.000005, 1.0, 5.0}) {
      // Zero gain: numerator and denominator coincide, so only rounding remains (the more, the
      // closer the poles sit to the unit circle); the engine's loops skip such a band. A
      // millionth of a dB already makes a filter.
      const TBiquadCoefs c = Peaking(rate, freq, bandwidth, 0.0);
      EXPECT_TRUE(IsIdentity(c));
      if (PeakingIsActive(rate, freq, bandwidth) && bandwidth >= 1.0) {
        EXPECT_FALSE(IsIdentity(Peaking(rate, freq, bandwidth, 1e-6)));
      }
      TBiquadState state;
      EXPECT_LT(WorstDeviation([&](double x) { return state.Process(c, x); }), 1e-9) << freq << " Hz, " << bandwidth;
    }
  }
  // At or above 0.96 of the rate, and at zero frequency, bandwidth or rate (the design would
  // give NaN): the plain pass-through set.
  const TBiquadCoefs passThrough;
  for (const TBiquadCoefs& c :
       {Peaking(rate, 0.96 * rate, 1.0, 12.0), Peaking(rate, rate, 1.0, 12.0), Peaking(rate, 0.0, 1.0, 12.0),
        Peaking(rate, 1000.0, 0.0, 12.0), Peaking(0.0, 1000.0, 1.0, 12.0)})
    EXPECT_TRUE(c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0 && IsIdentity(c));
  EXPECT_NE(Peaking(rate, 0.95 * rate, 1.0, 12.0).b1, 0.0);
}

TEST(Biquad, OppositeGainsMakeExactInverses) {
  for (double gain : {0.5, 6.0, 24.0, 100.0}) {
    for (double freq : {30.0, 8000.0, 30000.0}) {
      for (double bandwidth : {0.1, 1.0, 5.0, 25.0}) {
        const TPeakingShape shape = PeakingShape(88200.0, freq, bandwidth);
        const TBiquadCoefs pre = PeakingCoefs(shape, PeakingAmplitude(gain));
        const TBiquadCoefs post = PeakingCoefs(shape, PeakingAmplitude(-gain));
        TBiquadState preState, postState;
        const double worst =
            WorstDeviation([&](double x) { return postState.Process(post, preState.Process(pre, x)); });
        // Rounding only, lifted by up to G dB inside the pair.
        EXPECT_LT(worst, 1e-11 * PeakingAmplitude(2.0 * gain)) << gain << " dB, " << freq << " Hz, " << bandwidth;
      }
    }
  }
}
