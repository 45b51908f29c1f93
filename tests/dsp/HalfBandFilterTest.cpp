// The half-band resampling filter: settling, first output, frequency response of the running
// filter against its transfer function and bounds, and the polyphase forms against the plain one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "dsp/DenormalGuard.h"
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

TEST(HalfBandLanes, PolyphaseFormsMatchThePlainFilterBitForBit) {
  // Blocks of odd lengths and of one sample keep the state right across calls. Two filters side
  // by side start from different states, so a lane mix-up shows. Under the driver's flush to
  // zero, -0, -0, then a product flushed to -0 make a fresh branch put out -0: the skipped zero
  // outputs must still turn it into +0. Runs of -0 and of exact zeros follow now and then.
  const TDenormalGuard denormals;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  auto input = [&](int n) {
    if (n < 9) return n < 6 ? -0.0 : -3e-308;
    return n % 11 < 3 ? -0.0 : n % 11 < 5 ? 0.0 : sample(random);
  };
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // Sections [first, last) agree in one memory field.
  auto sameMemories = [&](const THalfBandFilter& x, const THalfBandFilter& y, size_t first, size_t last, auto field) {
    for (size_t i = first; i < last; ++i)
      if (!same(x.Memories()[i].*field, y.Memories()[i].*field)) return false;
    return true;
  };
  constexpr size_t kN = kHalfBandSectionCount;
  THalfBandFilter up[3], upRef[3], down[3], downRef[3];  // mono, low lane, high lane
  for (int n = 0; n < 7; ++n) {
    down[1].Process(0.2 * n), downRef[1].Process(0.2 * n);
    down[2].Process(-0.1), downRef[2].Process(-0.1);
  }
  int n = 0;
  for (int length : {1, 7, 1, 2, 64, 3, 1}) {
    THalfBandInterpolatorLanes<kHalfBandSectionCount, 1> upMono(up[0]);
    THalfBandInterpolatorLanes<kHalfBandSectionCount, 2> upPair(up[1], up[2]);
    THalfBandDecimatorLanes<kHalfBandSectionCount, 1> downMono(down[0]);
    THalfBandDecimatorLanes<kHalfBandSectionCount, 2> downPair(down[1], down[2]);
    for (int k = 0; k < length; ++k, n += 3) {
      const double x[3] = {input(n), input(n + 1), input(n + 2)}, dropped[3] = {input(n + 5), -x[1], 0.5 * x[2]};
      double got[3][3];  // per filter: up first, up second, down
      upMono.Process(x[0], got[0][0], got[0][1]);
      got[0][2] = downMono.Process(x[0], dropped[0]);
      __m128d first, second;
      upPair.Process(_mm_set_pd(x[2], x[1]), first, second);
      const __m128d kept = downPair.Process(_mm_set_pd(x[2], x[1]), _mm_set_pd(dropped[2], dropped[1]));
      _mm_storel_pd(&got[1][0], first), _mm_storeh_pd(&got[2][0], first);
      _mm_storel_pd(&got[1][1], second), _mm_storeh_pd(&got[2][1], second);
      _mm_storel_pd(&got[1][2], kept), _mm_storeh_pd(&got[2][2], kept);
      for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(same(got[f][0], upRef[f].Process(x[f])) && same(got[f][1], upRef[f].Process(0.0))) << f << ":" << n;
        ASSERT_TRUE(same(got[f][2], downRef[f].Process(x[f]))) << f << ":" << n;
        downRef[f].Process(dropped[f]);
      }
    }
    upMono.Store(up[0]), upPair.Store(up[1], up[2]);
    downMono.Store(down[0]), downPair.Store(down[1], down[2]);
    // The up-sampler's state is the plain filter's; the down-sampler's where it reaches an output.
    for (int f = 0; f < 3; ++f) {
      ASSERT_TRUE(same(up[f].PrevB(), upRef[f].PrevB()) && same(down[f].PrevB(), downRef[f].PrevB())) << f;
      for (auto field : {&TAllpassMemory::u1, &TAllpassMemory::u2, &TAllpassMemory::y1, &TAllpassMemory::y2})
        ASSERT_TRUE(sameMemories(up[f], upRef[f], 0, 2 * kN, field)) << f;
      // Branch A's chain of the kept samples, branch B's of the dropped ones.
      for (auto field : {&TAllpassMemory::u2, &TAllpassMemory::y2})
        ASSERT_TRUE(sameMemories(down[f], downRef[f], 0, kN, field)) << f;
      for (auto field : {&TAllpassMemory::u1, &TAllpassMemory::y1})
        ASSERT_TRUE(sameMemories(down[f], downRef[f], kN, 2 * kN, field)) << f;
    }
  }
}
