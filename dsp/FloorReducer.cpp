#include "dsp/FloorReducer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/Lanes.h"

namespace {

// A noise step is the generator state read as a signed 32-bit integer times -2^-51: white
// noise of peak 2^-20, about 120 dB below full scale.
constexpr double kNoiseScale = -0x1p-51;
constexpr uint32_t kNoiseMultiplier = 2207u;
constexpr uint32_t kNoiseIncrement = 2879u;

// Host samples beyond +30 dB over full scale are clamped. Far louder input, driven hard, makes
// the level detector and the bias that follows it grow without bound until the chain
// overflows; no real signal comes near this limit.
constexpr double kInputLimit = 32.0;

double NoiseStep(uint32_t& seed) {
  seed = seed * kNoiseMultiplier + kNoiseIncrement;
  return static_cast<int32_t>(seed) * kNoiseScale;
}

// A NaN or infinite host sample becomes silence and an absurd one is clamped, so none poisons the filters.
double SanitizedInput(double s) {
  if (!std::isfinite(s)) return 0.0;
  return std::clamp(s, -kInputLimit, kInputLimit);
}

// The same on both lanes, with the same results.
__m128d SanitizedInput(__m128d s) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), s);
  const __m128d finite = _mm_cmplt_pd(magnitude, _mm_set1_pd(HUGE_VAL));
  const __m128d clamped = _mm_min_pd(_mm_max_pd(s, _mm_set1_pd(-kInputLimit)), _mm_set1_pd(kInputLimit));
  return _mm_and_pd(finite, clamped);
}

// One channel's filter: its coefficients and its memories.
struct TBiquadChannel {
  const TBiquadCoefs& Coefs;
  TBiquadState& State;
};

// A whole biquad (coefficients and memories) held in registers for a block, one channel's or
// two side by side, with the operations of TBiquadState::Process in the same order
// (bit-identical results).
template <int Channels>
class TBiquadFilterLanes {
  using V = Lanes::TValue<Channels>;

 public:
  template <typename... TChannels>
  explicit TBiquadFilterLanes(const TChannels&... channels)
      : FB0(Lanes::Pack(channels.Coefs.b0...)),
        FB1(Lanes::Pack(channels.Coefs.b1...)),
        FB2(Lanes::Pack(channels.Coefs.b2...)),
        FA1(Lanes::Pack(channels.Coefs.a1...)),
        FA2(Lanes::Pack(channels.Coefs.a2...)),
        FX1(Lanes::Pack(channels.State.x1...)),
        FX2(Lanes::Pack(channels.State.x2...)),
        FY1(Lanes::Pack(channels.State.y1...)),
        FY2(Lanes::Pack(channels.State.y2...)) {}

  template <typename... TChannels>
  void Store(const TChannels&... channels) const {
    Lanes::Unpack(FX1, channels.State.x1...);
    Lanes::Unpack(FX2, channels.State.x2...);
    Lanes::Unpack(FY1, channels.State.y1...);
    Lanes::Unpack(FY2, channels.State.y2...);
  }

  V Process(V x) {
    using namespace Lanes;
    const V y = Sub(Sub(Add(Add(Mul(FB0, x), Mul(FB1, FX1)), Mul(FB2, FX2)), Mul(FA1, FY1)), Mul(FA2, FY2));
    FX2 = FX1;
    FX1 = x;
    FY2 = FY1;
    FY1 = y;
    return y;
  }

 private:
  V FB0, FB1, FB2, FA1, FA2;
  V FX1, FX2, FY1, FY2;
};

// The last two values a filter that passes everything unchanged was given, one channel's or two side by side: its
// memories, inputs and outputs alike, so a band set up later continues from the signal.
template <int Channels>
struct TPassedLanes {
  using V = Lanes::TValue<Channels>;
  V Last, BeforeLast;

  template <typename... TChannels>
  explicit TPassedLanes(const TChannels&... channels)
      : Last(Lanes::Pack(channels.State.y1...)), BeforeLast(Lanes::Pack(channels.State.y2...)) {}
  V Process(V x) {
    BeforeLast = Last;
    Last = x;
    return x;
  }
  template <typename... TChannels>
  void Store(const TChannels&... channels) const {
    Lanes::Unpack(Last, channels.State.x1...);
    Lanes::Unpack(BeforeLast, channels.State.x2...);
    Lanes::Unpack(Last, channels.State.y1...);
    Lanes::Unpack(BeforeLast, channels.State.y2...);
  }
};

// The samples of one channel.
struct TMonoIo {
  static constexpr int Channels = 1;
  float* Out;
  const float* In;

  double Load(int32_t k) const { return In[k]; }
  void LoadPair(int32_t k, double& first, double& second) const {
    first = In[2 * k];
    second = In[2 * k + 1];
  }
  void Store(int32_t k, double v) const { Out[k] = static_cast<float>(v); }
  void StorePair(int32_t k, double first, double second) const {
    Out[2 * k] = static_cast<float>(first);
    Out[2 * k + 1] = static_cast<float>(second);
  }
};

// The samples of two channels, left in the low lane. Conversions between float and double
// round exactly as the one-channel casts do.
struct TStereoIo {
  static constexpr int Channels = 2;
  float* OutL;
  float* OutR;
  const float* InL;
  const float* InR;

  __m128d Load(int32_t k) const { return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(InL + k), _mm_load_ss(InR + k))); }
  void LoadPair(int32_t k, __m128d& first, __m128d& second) const {
    const __m128 l = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(InL + 2 * k)));
    const __m128 r = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(InR + 2 * k)));
    const __m128 interleaved = _mm_unpacklo_ps(l, r);  // l0 r0 l1 r1
    first = _mm_cvtps_pd(interleaved);
    second = _mm_cvtps_pd(_mm_movehl_ps(interleaved, interleaved));
  }
  void Store(int32_t k, __m128d v) const {
    const __m128 f = _mm_cvtpd_ps(v);
    _mm_store_ss(OutL + k, f);
    _mm_store_ss(OutR + k, _mm_shuffle_ps(f, f, 1));
  }
  void StorePair(int32_t k, __m128d first, __m128d second) const {
    const __m128 interleaved = _mm_unpacklo_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second));  // l0 l1 r0 r1
    _mm_storel_pi(reinterpret_cast<__m64*>(OutL + 2 * k), interleaved);
    _mm_storeh_pi(reinterpret_cast<__m64*>(OutR + 2 * k), interleaved);
  }
};

}  // namespace

TFloorReducer::TFloorReducer(int32_t rate) : FRate(rate) {}

void TFloorReducer::UpdateCoefficients() {
  const double freq = Freq();
  const double bandwidth = Bandwidth();
  const double gain = Gain();
  FCutCoefs = FBoostCoefs = TBiquadCoefs::PassThrough();
  if (!PeakingIsActive(FRate, freq, bandwidth)) return;
  const TPeakingShape shape = PeakingShape(FRate, freq, bandwidth);
  const TBiquadCoefs cut = PeakingCoefs(shape, PeakingAmplitude(-gain));
  const TBiquadCoefs boost = PeakingCoefs(shape, PeakingAmplitude(gain));
  if (!CoefsAreFinite(cut) || !CoefsAreFinite(boost)) return;
  FCutCoefs = cut;
  FBoostCoefs = boost;
}

bool TFloorReducer::PassesThroughBand() const {
  return IsIdentity(FCutCoefs) && IsIdentity(FBoostCoefs) && FCutState.FollowsItsInput() &&
         FBoostState.FollowsItsInput();
}

void TFloorReducer::Clear() {
  FCutState.Clear();
  FBoostState.Clear();
  FUpFilter.Clear();
  FDownFilter.Clear();
}

void TFloorReducer::SetSampleRate(int32_t rate) {
  FRate = rate;
  UpdateCoefficients();
  Clear();
}


// The input is doubled to make up for the zeros that up-sampling inserts. The cut filter's
// memory keeps the signal without noise; the boost filter gets signal and noise, so it restores
// the signal and lifts the noise by the band's gain. At 0 dB (as in the default program) both
// filters pass the signal unchanged and are not computed.
template <typename TIo, typename... TUnits>
void TFloorReducer::UpsampleLanes(int32_t n, const TIo& io, TUnits&... units) {
  if ((units.PassesThroughBand() && ...)) {
    UpsampleLanesThrough<TPassedLanes<TIo::Channels>>(n, io, units...);
  } else {
    UpsampleLanesThrough<TBiquadFilterLanes<TIo::Channels>>(n, io, units...);
  }
}

template <typename TBand, typename TIo, typename... TUnits>
void TFloorReducer::UpsampleLanesThrough(int32_t n, const TIo& io, TUnits&... units) {
  using namespace Lanes;
  using V = TValue<TIo::Channels>;
  TBand cut(TBiquadChannel{units.FCutCoefs, units.FCutState}...);
  TBand boost(TBiquadChannel{units.FBoostCoefs, units.FBoostState}...);
  THalfBandInterpolatorLanes<kHalfBandSectionCount, TIo::Channels> up(units.FUpFilter...);
  const V two = Splat<TIo::Channels>(2.0);
  for (int32_t k = 0; k < n; ++k) {
    const V x = Mul(two, SanitizedInput(io.Load(k)));
    // Each unit steps its own generator, so the order of the steps does not matter.
    const V y = Add(cut.Process(x), Pack(NoiseStep(units.FSeed)...));
    const V z = boost.Process(y);
    V first, second;
    up.Process(z, first, second);
    io.StorePair(k, first, second);
  }
  cut.Store(TBiquadChannel{units.FCutCoefs, units.FCutState}...);
  boost.Store(TBiquadChannel{units.FBoostCoefs, units.FBoostState}...);
  up.Store(units.FUpFilter...);
}

// Every second high-rate sample is dropped; it still feeds the delayed branch of the next kept
// one.
template <typename TIo, typename... TUnits>
void TFloorReducer::DownsampleLanes(int32_t m, const TIo& io, TUnits&... units) {
  using V = Lanes::TValue<TIo::Channels>;
  THalfBandDecimatorLanes<kHalfBandSectionCount, TIo::Channels> down(units.FDownFilter...);
  for (int32_t k = 0; k < m; ++k) {
    V kept, dropped;
    io.LoadPair(k, kept, dropped);
    io.Store(k, down.Process(kept, dropped));
  }
  down.Store(units.FDownFilter...);
}

void TFloorReducer::Upsample(int32_t n, float* out, const float* in) { UpsampleLanes(n, TMonoIo{out, in}, *this); }

void TFloorReducer::Downsample(int32_t m, float* out, const float* in) {
  DownsampleLanes(m, TMonoIo{out, in}, *this);
}

void TFloorReducer::UpsampleStereo(TFloorReducer& left, TFloorReducer& right, int32_t n, float* outL, float* outR,
                                   const float* inL, const float* inR) {
  UpsampleLanes(n, TStereoIo{outL, outR, inL, inR}, left, right);
}

void TFloorReducer::DownsampleStereo(TFloorReducer& left, TFloorReducer& right, int32_t m, float* outL, float* outR,
                                     const float* inL, const float* inR) {
  DownsampleLanes(m, TStereoIo{outL, outR, inL, inR}, left, right);
}
