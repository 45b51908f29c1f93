#include "dsp/SaturationLoop.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "dsp/FloorReducerLanes.h"
#include "dsp/Lanes.h"

// Both encodings of a run: the body, and everything it calls per sample, is forced inline into
// each wrapper, so the wrapper's target decides the instructions (a call left out of line would
// run the default encoding, and cost a call per sample). Neither target has FMA, so both round
// every operation alike. (The forcing is the lanes' own: see dsp/Lanes.h.)
#define KESTRUM_RUN_BODY KESTRUM_LANES_INLINE
#define KESTRUM_RUN_LAMBDA KESTRUM_LANES_LAMBDA
#define KESTRUM_AVX_TARGET __attribute__((target("avx")))

namespace {

constexpr double kDryOffDb = -50.0;

double DbToLinear(double db) { return std::pow(10.0, db / 20.0); }

// The square of the oldest entry leaves the running sum here, and what remains is kept at zero
// or above: when the window empties after loud signal, rounding can leave the sum a hair below
// zero, and the square root of a negative sum would poison the output. Clamping here (rather
// than the mean before the square root) keeps the clamp off the per-sample dependency chain;
// every sum that reaches the square root is a non-negative remainder plus a square.
KESTRUM_RUN_BODY double SumWithoutOldest(double sum, double oldest) {
  const double remainder = sum - oldest;
  return remainder > 0.0 ? remainder : 0.0;
}

// Beyond any sensible level the curves run away: above the knee the first stage turns into a
// steep downward parabola, its square raises the RMS level, the level raises the bias, and the
// bias drives the curve further, on into infinities. A first-stage output beyond 10^6 (short of
// a runaway it stays below about 10^5 even for full-scale input at the top of every gain)
// marks one; the loops report it, and the engine replaces the block by silence and starts
// afresh. Output samples are limited to +120 dBFS in any case; a NaN that got that far would
// leave as the limit.
constexpr double kRunawaySquare = 1e12;
constexpr double kMaxOutput = 1e6;

// Also true for a NaN.
KESTRUM_RUN_BODY bool RunsAway(double square) { return !(square < kRunawaySquare); }

KESTRUM_RUN_BODY double LimitedOutput(double x) {
  const double below = x < kMaxOutput ? x : kMaxOutput;
  return below > -kMaxOutput ? below : -kMaxOutput;
}

// The resting level is found by stepping from silence towards it (see RestingState); the
// steps stop when they move it by less than this fraction, or after kMaxRestSteps.
constexpr double kRestTolerance = 1e-13;
constexpr int kMaxRestSteps = 256;

// The bias when the level window holds squares of RMS `root` (the per-sample loop's formula
// with the mean written as root * root).
double BiasAtLevel(const TSaturationConstants& k, double root) {
  return k.BiasConst + k.BiasSquare * (root * root) + k.BiasLinear * root;
}

// The first stage's output at that level on silent input: the bias alone, shaped.
double FirstStageOnSilence(const TSaturationConstants& k, double root) {
  return Shape(k, BiasAtLevel(k, root), CurveScale(k, root));
}

// A filter that has long had the constant x at its input: its memories hold x and x times its
// gain at 0 Hz.
TBiquadState SteadyOnConstant(const TBiquadCoefs& c, double x) {
  const double gain = (c.b0 + c.b1 + c.b2) / (1.0 + c.a1 + c.a2);
  const double y = std::isfinite(gain) ? x * gain : 0.0;
  return TBiquadState{x, x, y, y};
}

KESTRUM_RUN_BODY int32_t NextRingIndex(int32_t index, int32_t lastIndex) { return index == lastIndex ? 0 : index + 1; }

// The loop takes the square root of the sum itself, with 1 / sqrt(WindowLength) folded into the
// two constants that multiply the root: one multiplication fewer on the dependency chain.
struct TRootFactors {
  double BiasLinear;
  double CurveMix;
};

KESTRUM_RUN_BODY TRootFactors RootFactors(const TSaturationConstants& k, double invWindow) {
  const double rootOfInverse = std::sqrt(invWindow);
  return {k.BiasLinear * rootOfInverse, k.CurveMix * rootOfInverse};
}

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

// On silence the level window's RMS r comes to rest where the first stage, biased and curved
// as r makes it, gives samples of magnitude r again. From an empty window the level climbs from
// 0 to the lowest such point; stepping r -> |first stage (r)| from 0 reaches the same one, and
// fast: for every model and drive the stage's slope there lies within +-0.6, so each step
// leaves at most 0.6 of the distance (some 60 steps to full precision). The rest of the chain
// then only carries constants.
TRestingState RestingState(const TArdentwerkerParams& p, const TSaturationConstants& k) {
  double root = 0.0;
  for (int step = 0; step < kMaxRestSteps; ++step) {
    const double next = std::fabs(FirstStageOnSilence(k, root));
    if (RunsAway(next * next)) return TRestingState{};
    const bool settled = std::fabs(next - root) <= kRestTolerance * next;
    root = next;
    if (settled) break;
  }
  const double shaped = FirstStageOnSilence(k, root);
  TRestingState rest;
  rest.Square = static_cast<float>(shaped * shaped);
  rest.Band2 = SteadyOnConstant(p.Band2, -shaped);
  rest.Band3 = SteadyOnConstant(p.Band3, rest.Band2.y1);
  rest.Band4 = SteadyOnConstant(p.Band4, rest.Band3.y1);
  const double z = Shape(k, rest.Band4.y1 + BiasAtLevel(k, root), CurveScale(k, root)) * k.MakeUp;
  rest.Band1Post = SteadyOnConstant(p.Band1Post, z);
  rest.HighPass = SteadyOnConstant(p.HighPass, rest.Band1Post.y1);
  return rest;
}

void SettleAtRest(TChannel& channel, const TRestingState& rest) {
  channel.Band1Pre.Clear();
  channel.Band2 = rest.Band2;
  channel.Band3 = rest.Band3;
  channel.Band4 = rest.Band4;
  channel.Band1Post = rest.Band1Post;
  channel.HighPass = rest.HighPass;
  channel.RefillRing(rest.Square);
}

namespace {

// What a run of samples needs of the chain, chosen once per run instead of tested per sample.
// Dry: the dry signal is mixed in (off, its product would be a zero of the input's sign).
// Fade: the fade gain steps on every sample of the run (else it holds still).
// SameRing: both channels write the same ring position (the pair's runs only).
// Avx: the run is encoded in AVX's three-operand form (see TLoopEncoding).
// Tone: the filters after the first stage's output (bands 2 to 4, band 1's post-filter) are
// computed; without it they all pass the signal unchanged, at 0 dB, and are skipped. (Band 1's
// pre-filter is always computed: it feeds the level the curves follow.)
// Resample: the FR units' up- and down-sampling run inside the loop (the pair's runs only).
// BandThrough: with Resample, the FR band's filters pass the signal unchanged (the band at 0 dB)
// and are skipped.
enum : unsigned {
  kRunDry = 1,
  kRunFade = 2,
  kRunSameRing = 4,
  kRunAvx = 8,
  kRunTone = 16,
  kRunResample = 32,
  kRunBandThrough = 64
};

unsigned EncodingBits(TLoopEncoding encoding) { return encoding == TLoopEncoding::Avx ? kRunAvx : 0u; }

// Whether the tone filters can be skipped in both channels (the same channel twice for one).
bool ToneFiltersPass(const TArdentwerkerParams& p, const TChannel& left, const TChannel& right) {
  const struct {
    const TBiquadCoefs& Coefs;
    TBiquadState TChannel::*Filter;
  } filters[] = {{p.Band2, &TChannel::Band2}, {p.Band3, &TChannel::Band3}, {p.Band4, &TChannel::Band4},
                 {p.Band1Post, &TChannel::Band1Post}};
  for (const auto& f : filters) {
    const bool rungOut = (left.*f.Filter).FollowsItsInput() && (right.*f.Filter).FollowsItsInput();
    if (!IsIdentity(f.Coefs) || !rungOut) return false;
  }
  return true;
}

unsigned RunShape(const TArdentwerkerParams& p, const TSaturationConstants& k, bool fade, const TChannel& left,
                  const TChannel& right) {
  return (k.Dry != 0.0 ? kRunDry : 0u) | (fade ? kRunFade : 0u) | (ToneFiltersPass(p, left, right) ? 0u : kRunTone);
}

// Filters that pass the signal unchanged are not computed, but their memories keep following
// it: both their inputs and outputs hold the last two values passed, as an exact identity's
// would, so a band switched on later continues from the signal without a step. The values
// passed before the run are the last skipped filter's outputs.
struct TPassedValues {
  double Last, BeforeLast;

  explicit TPassedValues(const TBiquadState& last) : Last(last.y1), BeforeLast(last.y2) {}
  double Pass(double x) {
    BeforeLast = Last;
    Last = x;
    return x;
  }
  TBiquadState State() const { return TBiquadState{Last, BeforeLast, Last, BeforeLast}; }
};

// One run of ProcessChannel, its shape fixed by the template arguments.
template <unsigned Bits>
KESTRUM_RUN_BODY bool RunChannel(TChannel& channel, const TArdentwerkerParams& p, const TSaturationConstants& k,
                                  int32_t n, const float* in, float* out) {
  constexpr bool kDry = (Bits & kRunDry) != 0, kFade = (Bits & kRunFade) != 0, kTone = (Bits & kRunTone) != 0;
  TBiquadState pre = channel.Band1Pre, band2 = channel.Band2, band3 = channel.Band3, band4 = channel.Band4;
  TBiquadState post = channel.Band1Post, highPass = channel.HighPass;
  TPassedValues bandsPassed(band4), postPassed(post);
  float* const ring = channel.Ring.data();
  const int32_t lastIndex = channel.LastIndex;
  const double invWindow = channel.InvWindow;
  const TRootFactors root = RootFactors(k, invWindow);
  int32_t ringIndex = channel.RingIndex;
  double sum = channel.SumSquares;
  double levelSum = channel.LevelSum;
  double fadeGain = channel.FadeGain;
  const double fadeStep = channel.FadeStep;
  bool ranAway = false;

  for (int32_t i = 0; i < n; ++i) {
    const double s = in[i];
    const double a = pre.Process(p.Band1Pre, s * k.Drive);

    // Level of the window before this sample.
    const double mean = levelSum * invWindow;
    const double rootOfSum = std::sqrt(levelSum);
    const double levelBias = k.BiasConst + k.BiasSquare * mean;
    const double rootBias = root.BiasLinear * rootOfSum;
    const double bias = levelBias + rootBias;
    const double q = 1.0 / (k.CurveBase + root.CurveMix * rootOfSum);

    // First stage; it inverts, and its output is what the RMS detector measures.
    const double shaped = Shape(k, (a + levelBias) + rootBias, q);
    const double square = shaped * shaped;
    ranAway |= RunsAway(square);
    const float kept = static_cast<float>(square);
    const double remainder = SumWithoutOldest(sum, ring[ringIndex]);
    levelSum = remainder + square;
    sum = remainder + kept;
    ring[ringIndex] = kept;
    ringIndex = NextRingIndex(ringIndex, lastIndex);

    // Tone bands, then the second stage with the same bias and curve.
    const double u = kTone ? band4.Process(p.Band4, band3.Process(p.Band3, band2.Process(p.Band2, -shaped)))
                           : bandsPassed.Pass(-shaped);
    double z = Shape(k, u + bias, q) * k.MakeUp;
    z = highPass.Process(p.HighPass, kTone ? post.Process(p.Band1Post, z) : postPassed.Pass(z));

    const double dry = kDry ? s * k.Dry : std::copysign(0.0, s);
    out[i] = static_cast<float>(LimitedOutput((z * k.OutGain + dry) * fadeGain));
    if (kFade) fadeGain += fadeStep;
  }

  if (!kTone) {
    band2 = band3 = band4 = bandsPassed.State();
    post = postPassed.State();
  }
  channel.Band1Pre = pre;
  channel.Band2 = band2;
  channel.Band3 = band3;
  channel.Band4 = band4;
  channel.Band1Post = post;
  channel.HighPass = highPass;
  channel.RingIndex = ringIndex;
  channel.SumSquares = sum;
  channel.LevelSum = levelSum;
  channel.FadeGain = fadeGain;
  if (kFade) channel.FadeCount -= n;
  return ranAway;
}

// Every shape of a run, indexed by its bits.
template <typename TRun, template <unsigned> class TPick, std::size_t... Shapes>
constexpr std::array<TRun, sizeof...(Shapes)> RunTable(std::index_sequence<Shapes...>) {
  return {{TPick<Shapes>::Run...}};
}

using TChannelRun = bool (*)(TChannel&, const TArdentwerkerParams&, const TSaturationConstants&, int32_t,
                             const float*, float*);
template <unsigned Bits>
bool RunChannelSse2(TChannel& channel, const TArdentwerkerParams& p, const TSaturationConstants& k, int32_t n,
                    const float* in, float* out) {
  return RunChannel<Bits>(channel, p, k, n, in, out);
}
template <unsigned Bits>
KESTRUM_AVX_TARGET bool RunChannelAvx(TChannel& channel, const TArdentwerkerParams& p, const TSaturationConstants& k,
                                      int32_t n, const float* in, float* out) {
  return RunChannel<Bits>(channel, p, k, n, in, out);
}
// One channel has no ring position to share: the same run serves either way.
template <unsigned Bits>
struct TPickChannelRun {
  static constexpr unsigned kShape = Bits & (kRunDry | kRunFade | kRunTone);
  static constexpr TChannelRun Run = (Bits & kRunAvx) != 0 ? &RunChannelAvx<kShape> : &RunChannelSse2<kShape>;
};
constexpr auto kChannelRuns = RunTable<TChannelRun, TPickChannelRun>(std::make_index_sequence<32>());

}  // namespace

TLoopEncoding ProcessorLoopEncoding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") ? TLoopEncoding::Avx : TLoopEncoding::Sse2;
}

bool ProcessChannel(TChannel& channel, const TArdentwerkerParams& p, const TSaturationConstants& k, int32_t n,
                    const float* in, float* out, TLoopEncoding encoding) {
  channel.FillRingAhead(n);
  bool ranAway = false;
  // A fade that ends within the block splits it: the rest runs with the gain held.
  for (int32_t done = 0; done < n;) {
    const bool fade = channel.FadeCount > 0;
    const int32_t length = fade ? std::min(n - done, channel.FadeCount) : n - done;
    const unsigned shape = RunShape(p, k, fade, channel, channel) | EncodingBits(encoding);
    ranAway |= kChannelRuns[shape](channel, p, k, length, in + done, out + done);
    done += length;
  }
  return ranAway;
}

// ---- Both channels in the two lanes of SSE2 vectors: left in the low lane, right in the high.

namespace {

using Lanes::Pack;
KESTRUM_RUN_BODY __m128d Both(double value) { return Lanes::Splat<2>(value); }

KESTRUM_RUN_BODY __m128d LoadPair(const float* left, const float* right) {
  return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
}

KESTRUM_RUN_BODY void StorePair(__m128 narrowed, float* left, float* right) {
  _mm_store_ss(left, narrowed);
  _mm_store_ss(right, _mm_shuffle_ps(narrowed, narrowed, _MM_SHUFFLE(1, 1, 1, 1)));
}

KESTRUM_RUN_BODY void StorePair(__m128d v, float* left, float* right) { StorePair(_mm_cvtpd_ps(v), left, right); }

// One coefficient set in both lanes; the memories live in a cascade (TBiquadCascadeLanes).
struct TBiquadCoefsLanes {
  __m128d b0, b1, b2, a1, a2;

  KESTRUM_RUN_BODY explicit TBiquadCoefsLanes(const TBiquadCoefs& c)
      : b0(Both(c.b0)), b1(Both(c.b1)), b2(Both(c.b2)), a1(Both(c.a1)), a2(Both(c.a2)) {}
};

// Biquads in series, for both channels. In direct form I a filter's last two inputs are the
// previous filter's last two outputs, so the cascade keeps the first computed filter's input
// memories and each filter's output memories only. Each filter computes the same sum in the
// same order as TBiquadState::Process. The first Skipped filters pass the signal unchanged and
// are not computed (see TPassedValues): x1, x2 are then also the values they passed.
template <int N, int Skipped = 0>
struct TBiquadCascadeLanes {
  __m128d x1, x2;        // the first computed filter's last two inputs
  __m128d y1[N], y2[N];  // each computed filter's last two outputs

  KESTRUM_RUN_BODY TBiquadCascadeLanes(TBiquadState* const (&left)[N], TBiquadState* const (&right)[N]) {
    const int first = Skipped > 0 ? Skipped - 1 : 0;
    x1 = Skipped > 0 ? Pack(left[first]->y1, right[first]->y1) : Pack(left[0]->x1, right[0]->x1);
    x2 = Skipped > 0 ? Pack(left[first]->y2, right[first]->y2) : Pack(left[0]->x2, right[0]->x2);
    for (int k = Skipped; k < N; ++k) {
      y1[k] = Pack(left[k]->y1, right[k]->y1);
      y2[k] = Pack(left[k]->y2, right[k]->y2);
    }
  }

  KESTRUM_RUN_BODY __m128d Process(const TBiquadCoefsLanes (&c)[N], __m128d x) {
    __m128d in = x, in1 = x1, in2 = x2;
    for (int k = Skipped; k < N; ++k) {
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

  KESTRUM_RUN_BODY void Store(TBiquadState* const (&left)[N], TBiquadState* const (&right)[N]) const {
    for (int k = 0; k < N; ++k) {
      Lanes::Unpack(k <= Skipped ? x1 : y1[k - 1], left[k]->x1, right[k]->x1);
      Lanes::Unpack(k <= Skipped ? x2 : y2[k - 1], left[k]->x2, right[k]->x2);
      Lanes::Unpack(k < Skipped ? x1 : y1[k], left[k]->y1, right[k]->y1);
      Lanes::Unpack(k < Skipped ? x2 : y2[k], left[k]->y2, right[k]->y2);
    }
  }
};

struct TCurveLanes {
  __m128d Slope, Offset, Shift, KneeLinear, KneeSquare;

  KESTRUM_RUN_BODY explicit TCurveLanes(const TSaturationConstants& k)
      : Slope(Both(k.CurveSlope)), Offset(Both(k.CurveOffset)), Shift(Both(k.Shift)),
        KneeLinear(Both(k.KneeLinear)), KneeSquare(Both(k.KneeSquare)) {}
};

// Shape() without branches: both sides of the knee are computed and masks pick one; a
// non-positive v gets a knee of 0 and so passes unchanged.
KESTRUM_RUN_BODY __m128d ShapeLanes(const TCurveLanes& c, __m128d v, __m128d q) {
  const __m128d positive = _mm_cmpgt_pd(v, _mm_setzero_pd());
  const __m128d inKnee = _mm_cmple_pd(v, c.Shift);
  const __m128d useKnee = _mm_and_pd(inKnee, positive);
  const __m128d aboveKnee = _mm_andnot_pd(inKnee, _mm_and_pd(positive, v));
  const __m128d belowKnee = _mm_mul_pd(_mm_mul_pd(v, v), _mm_sub_pd(c.KneeLinear, _mm_mul_pd(c.KneeSquare, v)));
  const __m128d knee = _mm_or_pd(_mm_and_pd(useKnee, belowKnee), aboveKnee);
  return _mm_add_pd(v, _mm_mul_pd(q, _mm_mul_pd(knee, _mm_add_pd(_mm_mul_pd(c.Slope, v), c.Offset))));
}

KESTRUM_RUN_BODY __m128d Negate(__m128d v) { return _mm_xor_pd(v, _mm_set1_pd(-0.0)); }

// The part of a block over which each channel's fade either steps on every sample or not at
// all; fadeStep holds 0 in the lane of a channel whose fade has ended.
struct TPairRun {
  int32_t Length;
  __m128d FadeStep;
  int32_t Offset;  // the run's first high-rate sample within the piece
};

// The FR units' work inside a run (see ProcessChannelPairResampled): each host frame is
// up-sampled just before the loop reads its two high-rate samples, and each pair of outputs is
// down-sampled as soon as its second sample is written. Both work on the piece's high-rate
// buffers in place; even high-rate indexes within the piece start a host frame.
template <bool Resample, bool BandThrough>
struct TPairResamplers {
  KESTRUM_RUN_BODY TPairResamplers(const TPairRun&, const TPairResampling*) {}
  KESTRUM_RUN_BODY void UpsampleFor(int32_t, float*, float*) {}
  KESTRUM_RUN_BODY void DownsampleAfter(int32_t, const float*, const float*) {}
  KESTRUM_RUN_BODY void Store() const {}
};

template <bool BandThrough>
struct TPairResamplers<true, BandThrough> {
  const TPairResampling& Piece;
  const int32_t Offset;
  FloorReducerLanes::TUpsamplerLanes<2, BandThrough> Up;
  FloorReducerLanes::TDownsamplerLanes<2> Down;

  KESTRUM_RUN_BODY TPairResamplers(const TPairRun& run, const TPairResampling* piece)
      : Piece(*piece), Offset(run.Offset), Up(*piece->Left, *piece->Right), Down(*piece->Left, *piece->Right) {}

  // Before the loop reads high-rate sample i of the run.
  KESTRUM_RUN_BODY void UpsampleFor(int32_t i, float* highLeft, float* highRight) {
    const int32_t h = Offset + i;
    if ((h & 1) != 0) return;  // written with the frame's first sample
    const int32_t frame = h >> 1;
    __m128d first, second;
    Up.Process(LoadPair(Piece.InLeft + frame, Piece.InRight + frame), first, second, *Piece.Left, *Piece.Right);
    StorePair(first, highLeft + i, highRight + i);
    StorePair(second, highLeft + i + 1, highRight + i + 1);
  }

  // After the loop wrote high-rate sample i of the run.
  KESTRUM_RUN_BODY void DownsampleAfter(int32_t i, const float* highLeft, const float* highRight) {
    const int32_t h = Offset + i;
    if ((h & 1) == 0) return;  // the frame's second sample is not written yet
    const int32_t frame = h >> 1;
    const __m128d kept = LoadPair(highLeft + i - 1, highRight + i - 1);
    const __m128d dropped = LoadPair(highLeft + i, highRight + i);
    StorePair(Down.Process(kept, dropped), Piece.OutLeft + frame, Piece.OutRight + frame);
  }

  KESTRUM_RUN_BODY void Store() const {
    Up.Store(*Piece.Left, *Piece.Right);
    Down.Store(*Piece.Left, *Piece.Right);
  }
};

TPairRun NextPairRun(const TChannel& left, const TChannel& right, int32_t remaining, int32_t offset) {
  int32_t length = remaining;
  if (left.FadeCount > 0) length = std::min(length, left.FadeCount);
  if (right.FadeCount > 0) length = std::min(length, right.FadeCount);
  return {length, Pack(left.FadeCount > 0 ? left.FadeStep : 0.0, right.FadeCount > 0 ? right.FadeStep : 0.0),
          offset};
}

void AdvanceFade(TChannel& channel, int32_t length) {
  if (channel.FadeCount > 0) channel.FadeCount -= length;
}

// What the first stage of a sample leaves for its second stage.
struct TFirstStageLanes {
  __m128d Input;       // the input sample
  __m128d Shaped;      // the first curve's output, before the inversion
  __m128d Bias;        // the bias of both stages
  __m128d CurveScale;  // q of both stages
};

// One run of ProcessChannelPair (at least one sample), its shape fixed by the template
// arguments: every value lives in a local vector for the whole run.
template <unsigned Bits>
KESTRUM_RUN_BODY bool RunPair(TChannel& left, TChannel& right, const TArdentwerkerParams& p,
                              const TSaturationConstants& k, const TPairRun& run, const float* inLeft,
                              const float* inRight, float* outLeft, float* outRight,
                              const TPairResampling* resampling) {
  // Band 1 pre-filter alone; bands 2 to 4 in series; band 1 post-filter then the high-pass.
  TBiquadState* const preLeft[1] = {&left.Band1Pre};
  TBiquadState* const preRight[1] = {&right.Band1Pre};
  TBiquadState* const bandsLeft[3] = {&left.Band2, &left.Band3, &left.Band4};
  TBiquadState* const bandsRight[3] = {&right.Band2, &right.Band3, &right.Band4};
  TBiquadState* const outputLeft[2] = {&left.Band1Post, &left.HighPass};
  TBiquadState* const outputRight[2] = {&right.Band1Post, &right.HighPass};
  const TBiquadCoefsLanes preCoefs[1] = {TBiquadCoefsLanes(p.Band1Pre)};
  const TBiquadCoefsLanes bandCoefs[3] = {TBiquadCoefsLanes(p.Band2), TBiquadCoefsLanes(p.Band3),
                                          TBiquadCoefsLanes(p.Band4)};
  const TBiquadCoefsLanes outputCoefs[2] = {TBiquadCoefsLanes(p.Band1Post), TBiquadCoefsLanes(p.HighPass)};
  constexpr bool kDry = (Bits & kRunDry) != 0, kFade = (Bits & kRunFade) != 0;
  constexpr bool kSameRing = (Bits & kRunSameRing) != 0, kTone = (Bits & kRunTone) != 0;
  TPairResamplers<(Bits & kRunResample) != 0, (Bits & kRunBandThrough) != 0> resamplers(run, resampling);
  TBiquadCascadeLanes<1> pre(preLeft, preRight);
  TBiquadCascadeLanes<3, kTone ? 0 : 3> bands(bandsLeft, bandsRight);
  TBiquadCascadeLanes<2, kTone ? 0 : 1> output(outputLeft, outputRight);

  const TCurveLanes curve(k);
  const __m128d drive = Both(k.Drive), dry = Both(k.Dry), makeUp = Both(k.MakeUp), outGain = Both(k.OutGain);
  const TRootFactors rootLeft = RootFactors(k, left.InvWindow), rootRight = RootFactors(k, right.InvWindow);
  const __m128d biasLinear = Pack(rootLeft.BiasLinear, rootRight.BiasLinear);
  const __m128d curveMix = Pack(rootLeft.CurveMix, rootRight.CurveMix);
  const __m128d biasConst = Both(k.BiasConst), biasSquare = Both(k.BiasSquare);
  const __m128d curveBase = Both(k.CurveBase), one = Both(1.0);
  const __m128d invWindow = Pack(left.InvWindow, right.InvWindow);
  const __m128d zero = _mm_setzero_pd(), signBit = Both(-0.0);
  const __m128d runawaySquare = Both(kRunawaySquare), maxOutput = Both(kMaxOutput), minOutput = Both(-kMaxOutput);
  float* const ringLeft = left.Ring.data();
  float* const ringRight = right.Ring.data();
  const int32_t lastLeft = left.LastIndex, lastRight = right.LastIndex;
  int32_t indexLeft = left.RingIndex, indexRight = right.RingIndex;
  __m128d sum = Pack(left.SumSquares, right.SumSquares);
  __m128d levelSum = Pack(left.LevelSum, right.LevelSum);
  __m128d fadeGain = Pack(left.FadeGain, right.FadeGain);
  const __m128d fadeStep = run.FadeStep;
  __m128d ranAway = zero;

  // The first stage carries the dependency chain through the RMS window; the second stage only
  // follows it. Each pass runs the first stage of one sample and then the second stage of the
  // sample before: the chain's operations then come first in program order, so when they
  // become ready the processor does not hold them behind waiting work of the second stage.
  auto firstStage = [&](int32_t i) KESTRUM_RUN_LAMBDA {
    TFirstStageLanes f;
    resamplers.UpsampleFor(i, outLeft, outRight);
    f.Input = LoadPair(inLeft + i, inRight + i);
    const __m128d a = pre.Process(preCoefs, _mm_mul_pd(f.Input, drive));

    const __m128d mean = _mm_mul_pd(levelSum, invWindow);
    const __m128d rootOfSum = _mm_sqrt_pd(levelSum);
    const __m128d levelBias = _mm_add_pd(biasConst, _mm_mul_pd(biasSquare, mean));
    const __m128d rootBias = _mm_mul_pd(biasLinear, rootOfSum);
    f.Bias = _mm_add_pd(levelBias, rootBias);
    f.CurveScale = _mm_div_pd(one, _mm_add_pd(curveBase, _mm_mul_pd(curveMix, rootOfSum)));

    f.Shaped = ShapeLanes(curve, _mm_add_pd(_mm_add_pd(a, levelBias), rootBias), f.CurveScale);
    const __m128d square = _mm_mul_pd(f.Shaped, f.Shaped);
    ranAway = _mm_or_pd(ranAway, _mm_cmpnlt_pd(square, runawaySquare));
    const __m128 kept = _mm_cvtpd_ps(square);
    const int32_t atRight = kSameRing ? indexLeft : indexRight;
    const __m128d oldest = LoadPair(ringLeft + indexLeft, ringRight + atRight);
    const __m128d remainder = _mm_max_pd(_mm_sub_pd(sum, oldest), zero);
    levelSum = _mm_add_pd(remainder, square);
    sum = _mm_add_pd(remainder, _mm_cvtps_pd(kept));
    StorePair(kept, ringLeft + indexLeft, ringRight + atRight);
    indexLeft = NextRingIndex(indexLeft, lastLeft);
    if (!kSameRing) indexRight = NextRingIndex(indexRight, lastRight);
    return f;
  };
  auto secondStage = [&](const TFirstStageLanes& f, int32_t i) KESTRUM_RUN_LAMBDA {
    const __m128d u = bands.Process(bandCoefs, Negate(f.Shaped));
    const __m128d z = _mm_mul_pd(ShapeLanes(curve, _mm_add_pd(u, f.Bias), f.CurveScale), makeUp);
    const __m128d y = output.Process(outputCoefs, z);
    // Without the dry signal its product would be a zero of the input's sign.
    const __m128d drySignal = kDry ? _mm_mul_pd(f.Input, dry) : _mm_and_pd(f.Input, signBit);
    const __m128d out = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(y, outGain), drySignal), fadeGain);
    StorePair(_mm_max_pd(_mm_min_pd(out, maxOutput), minOutput), outLeft + i, outRight + i);
    resamplers.DownsampleAfter(i, outLeft, outRight);
    if (kFade) fadeGain = _mm_add_pd(fadeGain, fadeStep);
  };

  TFirstStageLanes previous = firstStage(0);
  for (int32_t i = 1; i < run.Length; ++i) {
    const TFirstStageLanes next = firstStage(i);
    secondStage(previous, i - 1);
    previous = next;
  }
  secondStage(previous, run.Length - 1);

  resamplers.Store();
  pre.Store(preLeft, preRight);
  bands.Store(bandsLeft, bandsRight);
  output.Store(outputLeft, outputRight);
  left.RingIndex = indexLeft;
  right.RingIndex = kSameRing ? indexLeft : indexRight;
  Lanes::Unpack(sum, left.SumSquares, right.SumSquares);
  Lanes::Unpack(levelSum, left.LevelSum, right.LevelSum);
  Lanes::Unpack(fadeGain, left.FadeGain, right.FadeGain);
  return _mm_movemask_pd(ranAway) != 0;
}

using TPairRunFn = bool (*)(TChannel&, TChannel&, const TArdentwerkerParams&, const TSaturationConstants&,
                            const TPairRun&, const float*, const float*, float*, float*, const TPairResampling*);
template <unsigned Bits>
bool RunPairSse2(TChannel& left, TChannel& right, const TArdentwerkerParams& p, const TSaturationConstants& k,
                 const TPairRun& run, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 const TPairResampling* resampling) {
  return RunPair<Bits>(left, right, p, k, run, inLeft, inRight, outLeft, outRight, resampling);
}
template <unsigned Bits>
KESTRUM_AVX_TARGET bool RunPairAvx(TChannel& left, TChannel& right, const TArdentwerkerParams& p,
                                   const TSaturationConstants& k, const TPairRun& run, const float* inLeft,
                                   const float* inRight, float* outLeft, float* outRight,
                                   const TPairResampling* resampling) {
  return RunPair<Bits>(left, right, p, k, run, inLeft, inRight, outLeft, outRight, resampling);
}
// Without resampling in the loop the FR band's bit means nothing, and with the tone filters
// computed the resampling runs around the loop (see RunPairs): the same run serves either way.
template <unsigned Bits>
struct TPickPairRun {
  static constexpr bool kInside = (Bits & kRunResample) != 0 && (Bits & kRunTone) == 0;
  static constexpr unsigned kShape = kInside ? Bits : Bits & ~(kRunResample | kRunBandThrough);
  static constexpr TPairRunFn Run =
      (Bits & kRunAvx) != 0 ? &RunPairAvx<kShape & ~kRunAvx> : &RunPairSse2<kShape>;
};
constexpr auto kPairRuns = RunTable<TPairRunFn, TPickPairRun>(std::make_index_sequence<128>());

unsigned ResamplingBits(const TPairResampling* resampling) {
  if (resampling == nullptr) return 0u;
  return kRunResample | (resampling->BandThrough ? kRunBandThrough : 0u);
}

// The FR units' work on their own, around a run that does not take it inside: the host frames
// whose first high-rate sample lies in [begin, end) of the piece are up-sampled, or those whose
// second does are down-sampled. highLeft, highRight: the piece's high-rate buffers.
template <bool BandThrough>
void UpsampleFrames(const TPairResampling& piece, int32_t begin, int32_t end, float* highLeft, float* highRight) {
  FloorReducerLanes::TUpsamplerLanes<2, BandThrough> up(*piece.Left, *piece.Right);
  for (int32_t frame = (begin + 1) / 2; frame < (end + 1) / 2; ++frame) {
    __m128d first, second;
    up.Process(LoadPair(piece.InLeft + frame, piece.InRight + frame), first, second, *piece.Left, *piece.Right);
    StorePair(first, highLeft + 2 * frame, highRight + 2 * frame);
    StorePair(second, highLeft + 2 * frame + 1, highRight + 2 * frame + 1);
  }
  up.Store(*piece.Left, *piece.Right);
}

void DownsampleFrames(const TPairResampling& piece, int32_t begin, int32_t end, const float* highLeft,
                      const float* highRight) {
  FloorReducerLanes::TDownsamplerLanes<2> down(*piece.Left, *piece.Right);
  for (int32_t frame = begin / 2; frame < end / 2; ++frame) {
    const __m128d kept = LoadPair(highLeft + 2 * frame, highRight + 2 * frame);
    const __m128d dropped = LoadPair(highLeft + 2 * frame + 1, highRight + 2 * frame + 1);
    StorePair(down.Process(kept, dropped), piece.OutLeft + frame, piece.OutRight + frame);
  }
  down.Store(*piece.Left, *piece.Right);
}

// The pair's runs over n high-rate samples; resampling: the FR units' work, or null. The work
// goes inside a run's loop when its tone filters are skipped; with them computed, the loop
// already holds more values than there are registers, and the work runs faster on its own,
// around the run. The samples are the same either way.
bool RunPairs(TChannel& left, TChannel& right, const TArdentwerkerParams& p, const TSaturationConstants& k,
              int32_t n, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
              TLoopEncoding encoding, const TPairResampling* resampling, int32_t offset) {
  left.FillRingAhead(n);
  right.FillRingAhead(n);
  bool ranAway = false;
  // The two fades normally run in step; they differ only after mono blocks, which advance the
  // left channel alone.
  for (int32_t done = 0; done < n;) {
    const TPairRun run = NextPairRun(left, right, n - done, offset + done);
    const bool sameRing = left.RingIndex == right.RingIndex && left.LastIndex == right.LastIndex;
    const unsigned shape = RunShape(p, k, left.FadeCount > 0 || right.FadeCount > 0, left, right) |
                           (sameRing ? kRunSameRing : 0u) | EncodingBits(encoding);
    const bool inside = resampling != nullptr && (shape & kRunTone) == 0;
    const int32_t begin = run.Offset, end = run.Offset + run.Length;
    float* const pieceLeft = outLeft - offset;
    float* const pieceRight = outRight - offset;
    if (resampling != nullptr && !inside) {
      if (resampling->BandThrough)
        UpsampleFrames<true>(*resampling, begin, end, pieceLeft, pieceRight);
      else
        UpsampleFrames<false>(*resampling, begin, end, pieceLeft, pieceRight);
    }
    ranAway |= kPairRuns[shape | (inside ? ResamplingBits(resampling) : 0u)](
        left, right, p, k, run, inLeft + done, inRight + done, outLeft + done, outRight + done, resampling);
    if (resampling != nullptr && !inside) DownsampleFrames(*resampling, begin, end, pieceLeft, pieceRight);
    AdvanceFade(left, run.Length);
    AdvanceFade(right, run.Length);
    done += run.Length;
  }
  return ranAway;
}

}  // namespace

bool ProcessChannelPair(TChannel& left, TChannel& right, const TArdentwerkerParams& p, const TSaturationConstants& k,
                        int32_t n, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        TLoopEncoding encoding) {
  return RunPairs(left, right, p, k, n, inLeft, inRight, outLeft, outRight, encoding, nullptr, 0);
}

bool ProcessChannelPairResampled(TChannel& left, TChannel& right, const TArdentwerkerParams& p,
                                 const TSaturationConstants& k, int32_t n, float* highLeft, float* highRight,
                                 const TPairResampling& resampling, int32_t offset, TLoopEncoding encoding) {
  return RunPairs(left, right, p, k, n, highLeft, highRight, highLeft, highRight, encoding, &resampling, offset);
}
