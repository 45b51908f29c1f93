// TFloorReducer: one channel's FR unit in front of and behind the saturation engine. On the way
// in it adds a low-level noise floor between a cut and the inverse boost of the FR band (so the
// program signal passes unchanged while the noise gets the band's peak) and up-samples by 2; on
// the way out it down-samples by 2.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/Biquad.h"
#include "dsp/HalfBandFilter.h"

namespace FloorReducerLanes {
template <int Channels, bool Through>
class TUpsamplerLanes;
template <int Channels>
class TDownsamplerLanes;
}  // namespace FloorReducerLanes

class TFloorReducer {
 public:
  // The band starts at 8000 Hz, 1 octave, 0 dB; its filters pass everything through until the
  // first UpdateCoefficients. Any thread, before processing starts.
  explicit TFloorReducer(int32_t rate);
  TFloorReducer(const TFloorReducer&) = delete;
  TFloorReducer& operator=(const TFloorReducer&) = delete;

  // FR settings. Written by the parameter handlers on any thread; they take effect at the next
  // UpdateCoefficients, which the audio thread runs at a block boundary.
  void SetFreq(double hz) { FFreq.store(hz, std::memory_order_relaxed); }
  void SetBandwidth(double octaves) { FBandwidth.store(octaves, std::memory_order_relaxed); }
  void SetGain(double db) { FGain.store(db, std::memory_order_relaxed); }

  // State of the noise generator; the driver seeds each channel differently before processing.
  void SetSeed(uint32_t seed) { FSeed = seed; }

  // Audio thread (or while processing is suspended); never blocks or allocates.
  void UpdateCoefficients();
  void Clear();
  // While processing is suspended: takes the new host rate and starts from silence.
  void SetSampleRate(int32_t rate);

  // Audio thread; never blocks or allocates. Upsample writes 2n samples from n (NaN and
  // infinite samples count as silence, others are clamped to +-32). It reads in[k] before
  // writing out[2k] and out[2k + 1], so the input may sit in the upper half of the output
  // (in == out + n) but must not otherwise overlap it. Downsample writes m samples from 2m and
  // reads in[2k], in[2k + 1] before writing out[k], so it may work in place.
  // The caller keeps denormals flushed (TDenormalGuard): the cut filter never gets the noise
  // and the down-sampler gets whatever the engine gives, so after a sound ends in plain
  // silence their decaying memories would pass through the denormal range.
  void Upsample(int32_t n, float* out, const float* in);
  void Downsample(int32_t m, float* out, const float* in);

  // Whether both band filters pass everything unchanged (the band at 0 dB) and have rung out
  // what they held: up-sampling then skips them. Audio thread.
  bool PassesThroughBand() const;

  // The down-sampler's state, kept aside before a piece whose down-sampling may have to be
  // made again and put back then. `into` is a filter of the standard set (THalfBandFilter()):
  // the copy then allocates nothing. Audio thread.
  void SaveDownsampler(THalfBandFilter& into) const { into = FDownFilter; }
  void RestoreDownsampler(const THalfBandFilter& from) { FDownFilter = from; }

  // Both channels at once, each in one lane of SSE2 registers; bit-identical to calling
  // Upsample / Downsample on each unit, with the same buffer rules per channel. Both inputs may
  // be the same buffer.
  static void UpsampleStereo(TFloorReducer& left, TFloorReducer& right, int32_t n, float* outL, float* outR,
                             const float* inL, const float* inR);
  static void DownsampleStereo(TFloorReducer& left, TFloorReducer& right, int32_t m, float* outL, float* outR,
                               const float* inL, const float* inR);

 private:
  // Reads the private state; defined by the tests.
  friend struct TFloorReducerTestAccess;
  // The per-sample work, held in registers for a run (dsp/FloorReducerLanes.h).
  template <int Channels, bool Through>
  friend class FloorReducerLanes::TUpsamplerLanes;
  template <int Channels>
  friend class FloorReducerLanes::TDownsamplerLanes;

  double Freq() const { return FFreq.load(std::memory_order_relaxed); }
  double Bandwidth() const { return FBandwidth.load(std::memory_order_relaxed); }
  double Gain() const { return FGain.load(std::memory_order_relaxed); }


  // The per-sample loops, written once for one unit or two side by side (see dsp/Lanes.h).
  template <typename TIo, typename... TUnits>
  static void UpsampleLanes(int32_t n, const TIo& io, TUnits&... units);
  template <bool Through, typename TIo, typename... TUnits>
  static void UpsampleLanesThrough(int32_t n, const TIo& io, TUnits&... units);
  template <typename TIo, typename... TUnits>
  static void DownsampleLanes(int32_t m, const TIo& io, TUnits&... units);

  int32_t FRate;
  TBiquadCoefs FCutCoefs;
  TBiquadCoefs FBoostCoefs;
  TBiquadState FCutState;
  TBiquadState FBoostState;
  THalfBandFilter FUpFilter;
  THalfBandFilter FDownFilter;
  std::atomic<double> FFreq{8000.0};
  std::atomic<double> FBandwidth{1.0};
  std::atomic<double> FGain{0.0};
  uint32_t FSeed = 0;
};
