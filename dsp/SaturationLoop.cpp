#include "dsp/SaturationLoop.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDryOffDb = -50.0;

double DbToLinear(double db) { return std::pow(10.0, db / 20.0); }

// The square of the oldest entry leaves the running sum here, and the sum is kept at zero or
// above: the sum adds each square at full precision but subtracts its 32-bit copy, so after
// loud signal it can drift below zero, and the square root of a negative mean would poison the
// output. Clamping here (rather than the mean before the square root) keeps the clamp out of
// the per-sample dependency chain; every sum that reaches the square root is then the sum of
// a non-negative remainder and a square.
inline double SumWithoutOldest(double sum, double oldest) {
  const double remainder = sum - oldest;
  return remainder > 0.0 ? remainder : 0.0;
}

inline int32_t NextRingIndex(int32_t index, int32_t lastIndex) { return index == lastIndex ? 0 : index + 1; }

}  // namespace

TSaturationConstants SaturationConstants(const TArdentwerkerParams& p) {
  TSaturationConstants k;
  k.Dry = p.DryGain > kDryOffDb ? DbToLinear(p.DryGain) : 0.0;
  k.Drive = DbToLinear(p.Drive);
  // Buffer Gain raises the make-up with positive drive only.
  const double makeUpDb = p.Drive >= 0.0 ? p.MakeUpGain + p.Drive * p.BufferGain : p.MakeUpGain;
  k.MakeUp = -2.0 * DbToLinear(makeUpDb) / k.Drive;
  k.OutGain = DbToLinear(p.OutGain);

  const double constBias = p.ConstBias * p.ConstBiasPolarity * k.Drive;
  const double mix2Squared = p.BiasMix2 * p.BiasMix2;
  k.BiasSquare = mix2Squared;
  k.BiasLinear = p.BiasMix + 2.0 * kRmsFloor * mix2Squared;
  k.BiasConst = constBias + p.BiasMix * kRmsFloor + mix2Squared * kRmsFloor * kRmsFloor;

  k.CurveBase = 1.0 + kRmsFloor * p.CurveMix;
  k.CurveMix = p.CurveMix;

  // Without a knee position there is no curve: the shaper passes values unchanged (the
  // polynomial's coefficients would divide by zero).
  if (p.Shift != 0.0 && p.ShiftSquared != 0.0) {
    const double strength = p.Curvature / p.ShiftSquared;  // -m at q = 1
    k.CurveSlope = -strength;
    k.CurveOffset = -strength * (1.0 - 2.0 * p.Shift);
    k.Shift = p.Shift;
    k.KneeLinear = 2.0 / p.Shift;
    k.KneeSquare = 1.0 / p.ShiftSquared;
  }
  return k;
}

void ProcessChannel(TChannel& channel, const TArdentwerkerParams& p, const TSaturationConstants& k, int32_t n,
                    const float* in, float* out) {
  TBiquadState pre = channel.Band1Pre, band2 = channel.Band2, band3 = channel.Band3, band4 = channel.Band4;
  TBiquadState post = channel.Band1Post, highPass = channel.HighPass;
  float* const ring = channel.Ring.data();
  const int32_t lastIndex = channel.LastIndex;
  const double invWindow = channel.InvWindow;
  int32_t ringIndex = channel.RingIndex;
  double sum = channel.SumSquares;
  double fadeGain = channel.FadeGain;
  int32_t fadeCount = channel.FadeCount;
  const double fadeStep = channel.FadeStep;

  for (int32_t i = 0; i < n; ++i) {
    const double s = in[i];
    const double a = pre.Process(p.Band1Pre, s * k.Drive);

    // Level of the window before this sample.
    const double mean = sum * invWindow;
    const double root = std::sqrt(mean);
    const double levelBias = k.BiasConst + k.BiasSquare * mean;
    const double rootBias = k.BiasLinear * root;
    const double bias = levelBias + rootBias;
    const double q = CurveScale(k, root);

    // First stage; it inverts, and its output is what the RMS detector measures.
    const double shaped = Shape(k, (a + levelBias) + rootBias, q);
    const double square = shaped * shaped;
    sum = SumWithoutOldest(sum, ring[ringIndex]) + square;
    ring[ringIndex] = static_cast<float>(square);
    ringIndex = NextRingIndex(ringIndex, lastIndex);

    // Tone bands, then the second stage with the same bias and curve.
    const double u = band4.Process(p.Band4, band3.Process(p.Band3, band2.Process(p.Band2, -shaped)));
    double z = Shape(k, u + bias, q) * k.MakeUp;
    z = highPass.Process(p.HighPass, post.Process(p.Band1Post, z));

    out[i] = static_cast<float>((z * k.OutGain + s * k.Dry) * fadeGain);
    if (fadeCount > 0) {
      fadeGain += fadeStep;
      --fadeCount;
    }
  }

  channel.Band1Pre = pre;
  channel.Band2 = band2;
  channel.Band3 = band3;
  channel.Band4 = band4;
  channel.Band1Post = post;
  channel.HighPass = highPass;
  channel.RingIndex = ringIndex;
  channel.SumSquares = sum;
  channel.FadeGain = fadeGain;
  channel.FadeCount = fadeCount;
}

// ---- Both channels in the two lanes of SSE2 vectors: left in the low lane, right in the high.

namespace {

inline __m128d Both(double value) { return _mm_set1_pd(value); }
inline __m128d Pair(double left, double right) { return _mm_set_pd(right, left); }
inline double LeftOf(__m128d v) { return _mm_cvtsd_f64(v); }
inline double RightOf(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

inline __m128d LoadPair(const float* left, const float* right) {
  return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
}

inline void StorePair(__m128d v, float* left, float* right) {
  const __m128 narrowed = _mm_cvtpd_ps(v);
  _mm_store_ss(left, narrowed);
  _mm_store_ss(right, _mm_shuffle_ps(narrowed, narrowed, _MM_SHUFFLE(1, 1, 1, 1)));
}

struct TBiquadLanes {
  __m128d b0, b1, b2, a1, a2;

  explicit TBiquadLanes(const TBiquadCoefs& c)
      : b0(Both(c.b0)), b1(Both(c.b1)), b2(Both(c.b2)), a1(Both(c.a1)), a2(Both(c.a2)) {}
};

// Biquads in series, for both channels. In direct form I a filter's last two inputs are the
// previous filter's last two outputs, so the cascade keeps the first filter's input memories
// and each filter's output memories only. Each filter computes the same sum in the same order
// as TBiquadState::Process.
template <int N>
struct TBiquadCascadeLanes {
  __m128d x1, x2;        // the first filter's last two inputs
  __m128d y1[N], y2[N];  // each filter's last two outputs

  TBiquadCascadeLanes(TBiquadState* const (&left)[N], TBiquadState* const (&right)[N])
      : x1(Pair(left[0]->x1, right[0]->x1)), x2(Pair(left[0]->x2, right[0]->x2)) {
    for (int k = 0; k < N; ++k) {
      y1[k] = Pair(left[k]->y1, right[k]->y1);
      y2[k] = Pair(left[k]->y2, right[k]->y2);
    }
  }

  __m128d Process(const TBiquadLanes (&c)[N], __m128d x) {
    __m128d in = x, in1 = x1, in2 = x2;
    for (int k = 0; k < N; ++k) {
      __m128d y = _mm_add_pd(_mm_mul_pd(c[k].b0, in), _mm_mul_pd(c[k].b1, in1));
      y = _mm_add_pd(y, _mm_mul_pd(c[k].b2, in2));
      y = _mm_sub_pd(y, _mm_mul_pd(c[k].a1, y1[k]));
      y = _mm_sub_pd(y, _mm_mul_pd(c[k].a2, y2[k]));
      in1 = y1[k];
      in2 = y2[k];
      y2[k] = y1[k];
      y1[k] = y;
      in = y;
    }
    x2 = x1;
    x1 = x;
    return in;
  }

  void Store(TBiquadState* const (&left)[N], TBiquadState* const (&right)[N]) const {
    for (int k = 0; k < N; ++k) {
      const __m128d inputs1 = k == 0 ? x1 : y1[k - 1];
      const __m128d inputs2 = k == 0 ? x2 : y2[k - 1];
      *left[k] = {LeftOf(inputs1), LeftOf(inputs2), LeftOf(y1[k]), LeftOf(y2[k])};
      *right[k] = {RightOf(inputs1), RightOf(inputs2), RightOf(y1[k]), RightOf(y2[k])};
    }
  }
};

struct TCurveLanes {
  __m128d Slope, Offset, Shift, KneeLinear, KneeSquare;

  explicit TCurveLanes(const TSaturationConstants& k)
      : Slope(Both(k.CurveSlope)), Offset(Both(k.CurveOffset)), Shift(Both(k.Shift)),
        KneeLinear(Both(k.KneeLinear)), KneeSquare(Both(k.KneeSquare)) {}
};

// Shape() without branches: both sides of the knee are computed and masks pick one; a
// non-positive v gets a knee of 0 and so passes unchanged.
inline __m128d ShapeLanes(const TCurveLanes& c, __m128d v, __m128d q) {
  const __m128d positive = _mm_cmpgt_pd(v, _mm_setzero_pd());
  const __m128d inKnee = _mm_cmple_pd(v, c.Shift);
  const __m128d useKnee = _mm_and_pd(inKnee, positive);
  const __m128d aboveKnee = _mm_andnot_pd(inKnee, _mm_and_pd(positive, v));
  const __m128d belowKnee = _mm_mul_pd(_mm_mul_pd(v, v), _mm_sub_pd(c.KneeLinear, _mm_mul_pd(c.KneeSquare, v)));
  const __m128d knee = _mm_or_pd(_mm_and_pd(useKnee, belowKnee), aboveKnee);
  return _mm_add_pd(v, _mm_mul_pd(q, _mm_mul_pd(knee, _mm_add_pd(_mm_mul_pd(c.Slope, v), c.Offset))));
}

inline __m128d Negate(__m128d v) { return _mm_xor_pd(v, _mm_set1_pd(-0.0)); }

// The part of a block over which each channel's fade either steps on every sample or not at
// all; fadeStep holds 0 in the lane of a channel whose fade has ended.
struct TPairRun {
  int32_t Length;
  __m128d FadeStep;
};

TPairRun NextPairRun(const TChannel& left, const TChannel& right, int32_t remaining) {
  int32_t length = remaining;
  if (left.FadeCount > 0) length = std::min(length, left.FadeCount);
  if (right.FadeCount > 0) length = std::min(length, right.FadeCount);
  return {length, Pair(left.FadeCount > 0 ? left.FadeStep : 0.0, right.FadeCount > 0 ? right.FadeStep : 0.0)};
}

void AdvanceFade(TChannel& channel, int32_t length) {
  if (channel.FadeCount > 0) channel.FadeCount -= length;
}

// One run of ProcessChannelPair: every value lives in a local vector for the whole run.
void RunPair(TChannel& left, TChannel& right, const TArdentwerkerParams& p, const TSaturationConstants& k,
             const TPairRun& run, const float* inLeft, const float* inRight, float* outLeft, float* outRight) {
  // Band 1 pre-filter alone; bands 2 to 4 in series; band 1 post-filter then the high-pass.
  TBiquadState* const preLeft[1] = {&left.Band1Pre};
  TBiquadState* const preRight[1] = {&right.Band1Pre};
  TBiquadState* const bandsLeft[3] = {&left.Band2, &left.Band3, &left.Band4};
  TBiquadState* const bandsRight[3] = {&right.Band2, &right.Band3, &right.Band4};
  TBiquadState* const outputLeft[2] = {&left.Band1Post, &left.HighPass};
  TBiquadState* const outputRight[2] = {&right.Band1Post, &right.HighPass};
  const TBiquadLanes preCoefs[1] = {TBiquadLanes(p.Band1Pre)};
  const TBiquadLanes bandCoefs[3] = {TBiquadLanes(p.Band2), TBiquadLanes(p.Band3), TBiquadLanes(p.Band4)};
  const TBiquadLanes outputCoefs[2] = {TBiquadLanes(p.Band1Post), TBiquadLanes(p.HighPass)};
  TBiquadCascadeLanes<1> pre(preLeft, preRight);
  TBiquadCascadeLanes<3> bands(bandsLeft, bandsRight);
  TBiquadCascadeLanes<2> output(outputLeft, outputRight);

  const TCurveLanes curve(k);
  const __m128d drive = Both(k.Drive), dry = Both(k.Dry), makeUp = Both(k.MakeUp), outGain = Both(k.OutGain);
  const __m128d biasConst = Both(k.BiasConst), biasSquare = Both(k.BiasSquare), biasLinear = Both(k.BiasLinear);
  const __m128d curveBase = Both(k.CurveBase), curveMix = Both(k.CurveMix), one = Both(1.0);
  const __m128d invWindow = Pair(left.InvWindow, right.InvWindow);
  const __m128d zero = _mm_setzero_pd();
  float* const ringLeft = left.Ring.data();
  float* const ringRight = right.Ring.data();
  const int32_t lastLeft = left.LastIndex, lastRight = right.LastIndex;
  int32_t indexLeft = left.RingIndex, indexRight = right.RingIndex;
  __m128d sum = Pair(left.SumSquares, right.SumSquares);
  __m128d fadeGain = Pair(left.FadeGain, right.FadeGain);
  const __m128d fadeStep = run.FadeStep;

  for (int32_t i = 0; i < run.Length; ++i) {
    const __m128d s = LoadPair(inLeft + i, inRight + i);
    const __m128d a = pre.Process(preCoefs, _mm_mul_pd(s, drive));

    const __m128d mean = _mm_mul_pd(sum, invWindow);
    const __m128d root = _mm_sqrt_pd(mean);
    const __m128d levelBias = _mm_add_pd(biasConst, _mm_mul_pd(biasSquare, mean));
    const __m128d rootBias = _mm_mul_pd(biasLinear, root);
    const __m128d bias = _mm_add_pd(levelBias, rootBias);
    const __m128d q = _mm_div_pd(one, _mm_add_pd(curveBase, _mm_mul_pd(curveMix, root)));

    const __m128d shaped = ShapeLanes(curve, _mm_add_pd(_mm_add_pd(a, levelBias), rootBias), q);
    const __m128d square = _mm_mul_pd(shaped, shaped);
    const __m128d remainder = _mm_sub_pd(sum, LoadPair(ringLeft + indexLeft, ringRight + indexRight));
    sum = _mm_add_pd(_mm_max_pd(remainder, zero), square);
    StorePair(square, ringLeft + indexLeft, ringRight + indexRight);
    indexLeft = NextRingIndex(indexLeft, lastLeft);
    indexRight = NextRingIndex(indexRight, lastRight);

    const __m128d u = bands.Process(bandCoefs, Negate(shaped));
    const __m128d z = _mm_mul_pd(ShapeLanes(curve, _mm_add_pd(u, bias), q), makeUp);
    const __m128d y = output.Process(outputCoefs, z);

    StorePair(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(y, outGain), _mm_mul_pd(s, dry)), fadeGain), outLeft + i,
              outRight + i);
    fadeGain = _mm_add_pd(fadeGain, fadeStep);
  }

  pre.Store(preLeft, preRight);
  bands.Store(bandsLeft, bandsRight);
  output.Store(outputLeft, outputRight);
  left.RingIndex = indexLeft;
  right.RingIndex = indexRight;
  left.SumSquares = LeftOf(sum);
  right.SumSquares = RightOf(sum);
  left.FadeGain = LeftOf(fadeGain);
  right.FadeGain = RightOf(fadeGain);
}

}  // namespace

void ProcessChannelPair(TChannel& left, TChannel& right, const TArdentwerkerParams& p, const TSaturationConstants& k,
                        int32_t n, const float* inLeft, const float* inRight, float* outLeft, float* outRight) {
  // The two fades normally run in step; they differ only after mono blocks, which advance the
  // left channel alone.
  for (int32_t done = 0; done < n;) {
    const TPairRun run = NextPairRun(left, right, n - done);
    RunPair(left, right, p, k, run, inLeft + done, inRight + done, outLeft + done, outRight + done);
    AdvanceFade(left, run.Length);
    AdvanceFade(right, run.Length);
    done += run.Length;
  }
}
