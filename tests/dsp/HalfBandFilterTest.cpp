// The half-band resampling filter: settling, first output, frequency response of the running
// filter against its transfer function and bounds, and the register form against the plain one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "dsp/HalfBandFilter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// H(z) = 0.5 (A(z^2) + z^-1 B(z^2)), each branch a product of (a + z^-2) / (1 + a z^-2), at the
// frequency f relative to the filter's rate.
double ResponseDb(const THalfBandFilter& filter, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f), z2 = z1 * z1;
  std::complex<double> a = 1.0, b = 1.0;
  for (int32_t i = 0; i < filter.SectionCount(); ++i) {
    a *= (filter.CoefA(i) + z2) / (1.0 + filter.CoefA(i) * z2);
    b *= (filter.CoefB(i) + z2) / (1.0 + filter.CoefB(i) * z2);
  }
  return 20.0 * std::log10(std::abs(0.5 * (a + z1 * b)));
}

// Steady-state gain for a sine of cycles / window: settle, then correlate over whole periods.
double MeasuredDb(int cycles, int window) {
  THalfBandFilter filter;
  const double w = 2.0 * kPi * cycles / window;
  for (int n = 0; n < 4000; ++n) filter.Process(std::cos(w * n));  // slowest pole: 0.944 per sample
  std::complex<double> sum = 0.0;
  for (int n = 4000; n < 4000 + window; ++n) sum += filter.Process(std::cos(w * n)) * std::polar(1.0, -w * n);
  return 20.0 * std::log10(2.0 * std::abs(sum) / window);
}

}  // namespace

TEST(HalfBandFilter, SettlesAndStartsFromBranchA) {
  THalfBandFilter up, down;
  double even = 0.0, odd = 0.0, kept = 0.0;
  for (int n = 0; n < 400; ++n) {
    even = up.Process(2.0 * 1.0);  // a doubled low-rate sample, then an inserted zero
    odd = up.Process(0.0);
    kept = down.Process(-0.3);  // keep the first of each pair
    down.Process(-0.3);
  }
  EXPECT_NEAR(even, 1.0, 1e-12);
  EXPECT_NEAR(odd, 1.0, 1e-12);
  EXPECT_NEAR(kept, -0.3, 1e-12);

  // After Clear the delayed branch contributes nothing to the first output.
  up.Clear();
  EXPECT_DOUBLE_EQ(up.Process(0.75), 0.5 * kHalfBandCoefsA[0] * kHalfBandCoefsA[1] * 0.75);
  // And it forgot everything else too: the filter goes on as a fresh one does.
  THalfBandFilter fresh;
  fresh.Process(0.75);
  for (int n = 0; n < 20; ++n) ASSERT_EQ(up.Process(0.1 * n), fresh.Process(0.1 * n)) << n;
}

TEST(HalfBandFilter, FrequencyResponseMeetsItsBounds) {
  const THalfBandFilter filter;
  for (double f = 0.0; f <= 0.225; f += 0.0005) ASSERT_LT(std::abs(ResponseDb(filter, f)), 0.0001) << f;
  EXPECT_NEAR(ResponseDb(filter, 0.25), -3.0103, 0.0001);  // the host rate's Nyquist frequency
  for (double f = 0.275; f <= 0.5; f += 0.0005) ASSERT_LE(ResponseDb(filter, f), -53.0) << f;

  // The running filter follows the formula, in the pass band, at the edge and in the stop band.
  constexpr int kWindow = 4000;
  for (int cycles : {1, 400, 900, 1000, 1100, 1300, 1700, 1999})
    EXPECT_NEAR(MeasuredDb(cycles, kWindow), ResponseDb(filter, static_cast<double>(cycles) / kWindow), 1e-6)
        << cycles << " / " << kWindow;
}

TEST(HalfBandLanes, RegistersMatchThePlainFilterBitForBit) {
  // One filter alone, and two side by side from different states so that a lane mix-up shows.
  THalfBandFilter mono, low, high, monoRef, lowRef, highRef;
  for (int n = 0; n < 7; ++n) {
    low.Process(0.2 * n);
    lowRef.Process(0.2 * n);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int block = 0; block < 3; ++block) {
    THalfBandLanes<kHalfBandSectionCount, 1> single(mono);
    THalfBandLanes<kHalfBandSectionCount, 2> pair(low, high);
    for (int n = 0; n < 257; ++n) {
      const double l = sample(random), h = sample(random);
      ASSERT_TRUE(same(single.Process(l), monoRef.Process(l))) << block << ":" << n;
      double out[2];
      _mm_storeu_pd(out, pair.Process(_mm_set_pd(h, l)));
      ASSERT_TRUE(same(out[0], lowRef.Process(l)) && same(out[1], highRef.Process(h))) << block << ":" << n;
    }
    single.Store(mono);
    pair.Store(low, high);
  }
  EXPECT_TRUE(same(mono.PrevB(), monoRef.PrevB()) && same(low.PrevB(), lowRef.PrevB()));
  EXPECT_TRUE(same(high.Memories().back().y1, highRef.Memories().back().y1));
}
