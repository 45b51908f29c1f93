// The FR units' per-sample work held in registers for a run of host frames, one unit's or two
// side by side (see dsp/Lanes.h): the up-sampling side (noise floor, FR band, interpolator) and
// the down-sampling side (decimator). The resamplers' own block loops use them, and so does the
// saturation loop, which runs them beside its own chain (see ProcessChannelPair).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/Biquad.h"
#include "dsp/FloorReducer.h"
#include "dsp/HalfBandFilter.h"
#include "dsp/Lanes.h"

namespace FloorReducerLanes {

// A noise step is the generator state read as a signed 32-bit integer times -2^-51: white
// noise of peak 2^-20, about 120 dB below full scale.
constexpr double kNoiseScale = -0x1p-51;
constexpr uint32_t kNoiseMultiplier = 2207u;
constexpr uint32_t kNoiseIncrement = 2879u;

// Host samples beyond +30 dB over full scale are clamped. Far louder input, driven hard, makes
// the level detector and the bias that follows it grow without bound until the chain
// overflows; no real signal comes near this limit.
constexpr double kInputLimit = 32.0;

KESTRUM_LANES_INLINE double NoiseStep(uint32_t& seed) {
  seed = seed * kNoiseMultiplier + kNoiseIncrement;
  return static_cast<int32_t>(seed) * kNoiseScale;
}

// A NaN or infinite host sample becomes silence and an absurd one is clamped, so none poisons
// the filters.
KESTRUM_LANES_INLINE double SanitizedInput(double s) {
  if (!std::isfinite(s)) return 0.0;
  return std::clamp(s, -kInputLimit, kInputLimit);
}

// The same on both lanes, with the same results.
KESTRUM_LANES_INLINE __m128d SanitizedInput(__m128d s) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), s);
  const __m128d finite = _mm_cmplt_pd(magnitude, _mm_set1_pd(HUGE_VAL));
  const __m128d clamped = _mm_min_pd(_mm_max_pd(s, _mm_set1_pd(-kInputLimit)), _mm_set1_pd(kInputLimit));
  return _mm_and_pd(finite, clamped);
}

// One of the FR band's filters, coefficients and memories in registers, with the operations of
// TBiquadState::Process in the same order (bit-identical results). Through: the band is at 0 dB
// and the filter has rung out what it held (see TFloorReducer::PassesThroughBand), so it passes
// everything unchanged; it is then not computed, and its memories, inputs and outputs alike,
// hold the last two values passed, so a band set up later continues from the signal without a
// step. Chosen at compile time, so that a skipped filter holds no registers.
template <int Channels, bool Through>
class TBandFilterLanes {
  using V = Lanes::TValue<Channels>;

 public:
  template <typename... TStates>
  KESTRUM_LANES_INLINE TBandFilterLanes(const TBiquadCoefs* const (&coefs)[Channels], const TStates&... states)
      : FX1(Lanes::Pack(states.x1...)),
        FX2(Lanes::Pack(states.x2...)),
        FY1(Lanes::Pack(states.y1...)),
        FY2(Lanes::Pack(states.y2...)) {
    if constexpr (Through) {
      FX1 = FY1, FX2 = FY2;
    } else {
      FB0 = PackCoef(coefs, &TBiquadCoefs::b0);
      FB1 = PackCoef(coefs, &TBiquadCoefs::b1);
      FB2 = PackCoef(coefs, &TBiquadCoefs::b2);
      FA1 = PackCoef(coefs, &TBiquadCoefs::a1);
      FA2 = PackCoef(coefs, &TBiquadCoefs::a2);
    }
  }

  template <typename... TStates>
  KESTRUM_LANES_INLINE void Store(TStates&... states) const {
    Lanes::Unpack(FX1, states.x1...);
    Lanes::Unpack(FX2, states.x2...);
    Lanes::Unpack(FY1, states.y1...);
    Lanes::Unpack(FY2, states.y2...);
  }

  KESTRUM_LANES_INLINE V Process(V x) {
    using namespace Lanes;
    V y = x;
    if constexpr (!Through) {
      y = Sub(Sub(Add(Add(Mul(FB0, x), Mul(FB1, FX1)), Mul(FB2, FX2)), Mul(FA1, FY1)), Mul(FA2, FY2));
    }
    FX2 = FX1;
    FX1 = x;
    FY2 = FY1;
    FY1 = y;
    return y;
  }

 private:
  static KESTRUM_LANES_INLINE V PackCoef(const TBiquadCoefs* const (&coefs)[Channels], double TBiquadCoefs::*field) {
    if constexpr (Channels == 1)
      return coefs[0]->*field;
    else
      return Lanes::Pack(coefs[0]->*field, coefs[1]->*field);
  }

  V FB0{}, FB1{}, FB2{}, FA1{}, FA2{};
  V FX1, FX2, FY1, FY2;
};

// The up-sampling side of one unit or two (left in the low lane). The input is doubled to make
// up for the zeros that up-sampling inserts. The cut filter's memory keeps the signal without
// noise; the boost filter gets signal and noise, so it restores the signal and lifts the noise
// by the band's gain. Through: at 0 dB both pass the signal unchanged and are not computed (see
// TBandFilterLanes); the caller asks the units (PassesThroughBand) which applies.
template <int Channels, bool Through>
class TUpsamplerLanes {
  using V = Lanes::TValue<Channels>;

 public:
  template <typename... TUnits>
  KESTRUM_LANES_INLINE explicit TUpsamplerLanes(TUnits&... units)
      : FCut({&units.FCutCoefs...}, units.FCutState...),
        FBoost({&units.FBoostCoefs...}, units.FBoostState...),
        FUp(units.FUpFilter...),
        FTwo(Lanes::Splat<Channels>(2.0)) {}

  template <typename... TUnits>
  KESTRUM_LANES_INLINE void Store(TUnits&... units) const {
    FCut.Store(units.FCutState...);
    FBoost.Store(units.FBoostState...);
    FUp.Store(units.FUpFilter...);
  }

  // One host sample of each unit in, its two high-rate samples out. Each unit steps its own
  // noise generator, so the order of the steps does not matter.
  template <typename... TUnits>
  KESTRUM_LANES_INLINE void Process(V in, V& first, V& second, TUnits&... units) {
    using namespace Lanes;
    const V x = Mul(FTwo, SanitizedInput(in));
    const V y = Add(FCut.Process(x), Pack(NoiseStep(units.FSeed)...));
    FUp.Process(FBoost.Process(y), first, second);
  }

 private:
  TBandFilterLanes<Channels, Through> FCut, FBoost;
  THalfBandInterpolatorLanes<kHalfBandSectionCount, Channels> FUp;
  V FTwo;
};

// The down-sampling side of one unit or two.
template <int Channels>
class TDownsamplerLanes {
  using V = Lanes::TValue<Channels>;

 public:
  template <typename... TUnits>
  KESTRUM_LANES_INLINE explicit TDownsamplerLanes(const TUnits&... units) : FDown(units.FDownFilter...) {}

  template <typename... TUnits>
  KESTRUM_LANES_INLINE void Store(TUnits&... units) const {
    FDown.Store(units.FDownFilter...);
  }

  // A pair of high-rate samples in (the kept one first), the host sample out.
  KESTRUM_LANES_INLINE V Process(V kept, V dropped) { return FDown.Process(kept, dropped); }

 private:
  THalfBandDecimatorLanes<kHalfBandSectionCount, Channels> FDown;
};

}  // namespace FloorReducerLanes
