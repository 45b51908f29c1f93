// Sample arithmetic written once for one channel (a double) or for two channels side by side in
// the two lanes of an SSE2 register (an __m128d, the first channel in the low lane). Each lane
// performs exactly the operations of the one-channel form, in the same order, so a filter run
// in lanes gives bit-identical results to the same filter run alone.
#pragma once

#include <emmintrin.h>

// Per-sample helpers are forced inline: a loop compiled for another instruction encoding (see
// TLoopEncoding) must not call out to the default encoding's copy of them on every sample.
#define KESTRUM_LANES_INLINE inline __attribute__((always_inline))
#define KESTRUM_LANES_LAMBDA __attribute__((always_inline))

namespace Lanes {

template <int Channels>
struct TValueOf;
template <>
struct TValueOf<1> {
  using Type = double;
};
template <>
struct TValueOf<2> {
  using Type = __m128d;
};
// The value that holds one sample of each channel.
template <int Channels>
using TValue = typename TValueOf<Channels>::Type;

KESTRUM_LANES_INLINE double Pack(double mono) { return mono; }
KESTRUM_LANES_INLINE __m128d Pack(double low, double high) { return _mm_set_pd(high, low); }

// The same value in every lane.
template <int Channels>
KESTRUM_LANES_INLINE TValue<Channels> Splat(double value) {
  if constexpr (Channels == 1)
    return value;
  else
    return _mm_set1_pd(value);
}

KESTRUM_LANES_INLINE void Unpack(double v, double& mono) { mono = v; }
KESTRUM_LANES_INLINE void Unpack(__m128d v, double& low, double& high) {
  _mm_storel_pd(&low, v);
  _mm_storeh_pd(&high, v);
}

KESTRUM_LANES_INLINE double Add(double a, double b) { return a + b; }
KESTRUM_LANES_INLINE __m128d Add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
KESTRUM_LANES_INLINE double Sub(double a, double b) { return a - b; }
KESTRUM_LANES_INLINE __m128d Sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
KESTRUM_LANES_INLINE double Mul(double a, double b) { return a * b; }
KESTRUM_LANES_INLINE __m128d Mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }

}  // namespace Lanes
