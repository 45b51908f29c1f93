/*
 * Builds the FR band's filter pair and runs the block loops for up- and down-sampling, each
 * written once as a template over an I/O adapter (one channel as doubles, or two as SSE2 lanes)
 * and one or two units. A loop's lanes object loads the units' coefficients and memories into
 * registers when it is constructed, steps them once per host frame, and writes the memories back
 * through Store after the last frame. Upsample picks the pass-through or the computed band variant
 * once per block.
 */
#include "dsp/FloorReducer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/FloorReducerLanes.h"
#include "dsp/Lanes.h"

namespace {

using namespace FloorReducerLanes;

// The samples of one channel.
struct TMonoIo {
  static constexpr int Channels = 1;
  float* Out;
  const float* In;

  double Load(int32_t k) const { return In[k]; }
  // k counts host frames, so the pair is In[2k] and In[2k + 1]: k = 3 reads In[6] and In[7].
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

  // One float from each channel goes into the low two slots and is widened to two doubles, left in
  // the low lane.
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
    // first holds l0 r0 and second l1 r1; unpacking their float forms gives l0 l1 r0 r1, whose low
    // half goes to the left channel and high half to the right.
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
  // Both start from pass-through, so an inactive band or an overflowed design leaves identity
  // filters rather than stale ones; the memories are kept.
  FCutCoefs = FBoostCoefs = TBiquadCoefs::PassThrough();
  if (!PeakingIsActive(FRate, freq, bandwidth)) return;
  const TPeakingShape shape = PeakingShape(FRate, freq, bandwidth);
  // The cut uses 1/A where the boost uses A, which swaps numerator and denominator, so the cut is
  // the exact inverse of the boost: at 6 dB, A is about 1.41 for the boost and 0.71 for the cut.
  const TBiquadCoefs cut = PeakingCoefs(shape, PeakingAmplitude(-gain));
  const TBiquadCoefs boost = PeakingCoefs(shape, PeakingAmplitude(gain));
  // The two are accepted or rejected together, so the pair always cancels on the program signal.
  if (!CoefsAreFinite(cut) || !CoefsAreFinite(boost)) return;
  FCutCoefs = cut;
  FBoostCoefs = boost;
}

bool TFloorReducer::PassesThroughBand() const {
  // Identity coefficients alone are not enough: memories still ringing from an earlier gain would
  // be dropped by skipping.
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
  // The coefficients depend on the rate, and Clear comes after so that no memory from the old rate
  // runs into the new filters.
  UpdateCoefficients();
  Clear();
}


template <typename TIo, typename... TUnits>
void TFloorReducer::UpsampleLanes(int32_t n, const TIo& io, TUnits&... units) {
  // Both units share one compile-time variant, so the filters are skipped only when every unit
  // passes through.
  if ((units.PassesThroughBand() && ...))
    UpsampleLanesThrough<true>(n, io, units...);
  else
    UpsampleLanesThrough<false>(n, io, units...);
}

template <bool Through, typename TIo, typename... TUnits>
void TFloorReducer::UpsampleLanesThrough(int32_t n, const TIo& io, TUnits&... units) {
  TUpsamplerLanes<TIo::Channels, Through> up(units...);
  for (int32_t k = 0; k < n; ++k) {
    Lanes::TValue<TIo::Channels> first, second;
    // in[k] is read before out[2k] and out[2k + 1] are written. With in == out + n, n = 4 and k =
    // 2, the loop writes out[4] and out[5], which are in[0] and in[1], both already read.
    up.Process(io.Load(k), first, second, units...);
    io.StorePair(k, first, second);
  }
  // Without this the next block would start from the memories as they were before this one.
  up.Store(units...);
}

// Every second high-rate sample is dropped; it still feeds the delayed branch of the next kept
// one.
template <typename TIo, typename... TUnits>
void TFloorReducer::DownsampleLanes(int32_t m, const TIo& io, TUnits&... units) {
  using V = Lanes::TValue<TIo::Channels>;
  TDownsamplerLanes<TIo::Channels> down(units...);
  for (int32_t k = 0; k < m; ++k) {
    V kept, dropped;
    // The even-indexed sample is the kept one.
    io.LoadPair(k, kept, dropped);
    io.Store(k, down.Process(kept, dropped));
  }
  down.Store(units...);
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
