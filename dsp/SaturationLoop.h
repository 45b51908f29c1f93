// The saturation engine's per-sample loop: one channel in plain scalar code, or both channels at
// once in the two lanes of SSE2 vectors. Both forms do the same operations in the same order,
// so they give the same samples bit for bit. Also where the loop comes to rest on silence.
//
// The RMS level of the first stage's output feeds back into the bias and curve of the next
// sample, so each sample waits for the previous one: the time per sample is the length of that
// dependency chain, not the number of operations. The formulas are therefore arranged to keep
// the chain short (with r = sqrt(mean) + 1e-7 written out):
//
//   bias     = BiasConst + BiasSquare * mean + BiasLinear * sqrt(mean)
//              (= (r * Bias Mix 2)^2 + r * Bias Mix + constant bias)
//   q        = 1 / (CurveBase + CurveMix * sqrt(mean))
//              (= 1 / (1 + r * Curve Mix); the curve strength is Curvature * q)
//   Shape(v) = v + q * knee(v) * (CurveSlope * v + CurveOffset),   for v > 0
//              knee(v) = v^2 * (KneeLinear - KneeSquare * v) up to the knee (v <= Shift),
//              v above it
//              (= the knee polynomial with m = -k / S^2 and t = (v - S) / S, multiplied out)
//
// so the division and most of the bias run beside the square root, and the curve is a short
// polynomial in v. Multiplied out this way the curve also avoids the cancellation of
// k + m (v - S)^2 for small v. The loops take the square root of the sum rather than of the
// mean, with 1 / sqrt(WindowLength) folded into the factors of the root. The results stay
// within rounding of the formulas as first written.
#pragma once

#include <cstdint>

#include "dsp/ArdentwerkerParams.h"
#include "dsp/Channel.h"
#include "dsp/FloorReducer.h"

// Values of the per-sample loop that change only with the settings; computed once per segment.
struct TSaturationConstants {
  double Dry = 0.0;      // linear dry gain, 0 at -50 dB and below
  double Drive = 1.0;    // linear input gain
  double MakeUp = -2.0;  // negative: undoes the first stage's inversion
  double OutGain = 1.0;
  double BiasConst = 0.0, BiasSquare = 0.0, BiasLinear = 0.0;
  double CurveBase = 1.0, CurveMix = 0.0;
  double CurveSlope = 0.0, CurveOffset = 0.0;
  double Shift = 0.0, KneeLinear = 0.0, KneeSquare = 0.0;
};

// Offset added to the RMS level so that silence still has a defined, positive level.
constexpr double kRmsFloor = 1e-7;

TSaturationConstants SaturationConstants(const TArdentwerkerParams& params);

// 1 / (1 + r * Curve Mix) for the RMS level r = rootMean + kRmsFloor.
inline double CurveScale(const TSaturationConstants& k, double rootMean) {
  return 1.0 / (k.CurveBase + k.CurveMix * rootMean);
}

// The curve of both stages; non-positive values pass unchanged. q: CurveScale of the sample.
inline double Shape(const TSaturationConstants& k, double v, double q) {
  if (!(v > 0.0)) return v;
  const double knee = v <= k.Shift ? (v * v) * (k.KneeLinear - k.KneeSquare * v) : v;
  return v + q * (knee * (k.CurveSlope * v + k.CurveOffset));
}

// Where a channel comes to rest on silent input with one set of settings: the level window
// full of the first stage's square, and each filter carrying the constant it then passes on
// (the high-pass passes none). Default-constructed it is the cleared state.
struct TRestingState {
  float Square = 0.0f;  // the first stage's output squared, as the ring keeps it
  TBiquadState Band2, Band3, Band4, Band1Post, HighPass;
};

// Any thread; no allocation, no lock, at most a few hundred evaluations of the curve. Curves
// that run away even on silence have no resting state: the answer is then the cleared state.
TRestingState RestingState(const TArdentwerkerParams& params, const TSaturationConstants& k);

// Puts the channel's filter memories and level window in the resting state (the window at its
// present length). The fade is the caller's.
void SettleAtRest(TChannel& channel, const TRestingState& rest);

// How the loops are encoded: plain SSE2, or the same operations in AVX's three-operand form,
// which needs far fewer register copies (no FMA: every operation rounds as in SSE2, so the
// samples are the same bit for bit).
enum class TLoopEncoding { Sse2, Avx };

// AVX where the processor and the system support it. Asks the processor: call it once, at load.
TLoopEncoding ProcessorLoopEncoding();

// Audio thread; no allocation, no lock. Runs n samples of one channel (in may equal out).
// Answers true when the curves ran away (the samples and the channel state are then
// meaningless, possibly not even finite, and must be discarded).
bool ProcessChannel(TChannel& channel, const TArdentwerkerParams& params, const TSaturationConstants& k,
                    int32_t n, const float* in, float* out, TLoopEncoding encoding = TLoopEncoding::Sse2);

// Audio thread; no allocation, no lock. Runs n samples of both channels together; the samples
// equal those of ProcessChannel on each channel. Inputs may equal their outputs. Answers true
// when either channel ran away.
bool ProcessChannelPair(TChannel& left, TChannel& right, const TArdentwerkerParams& params,
                        const TSaturationConstants& k, int32_t n, const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, TLoopEncoding encoding = TLoopEncoding::Sse2);

// The host-rate side of a stereo piece whose 2x resampling runs inside the pair's loop: the
// loop up-samples each host frame through the FR units just before it needs the frame's two
// high-rate samples, and down-samples each pair of its outputs as soon as both are written, so
// the resamplers' work runs beside the level's dependency chain instead of in loops of their
// own. The samples are those of TFloorReducer::UpsampleStereo, ProcessChannelPair and
// TFloorReducer::DownsampleStereo run one after the other, bit for bit.
struct TPairResampling {
  TFloorReducer* Left = nullptr;
  TFloorReducer* Right = nullptr;
  const float* InLeft = nullptr;  // the piece's host frames
  const float* InRight = nullptr;
  float* OutLeft = nullptr;  // may equal the inputs
  float* OutRight = nullptr;
  // Both units' band filters are skipped for the whole piece, as their Upsample would decide
  // at the piece's start (TFloorReducer::PassesThroughBand).
  bool BandThrough = false;
};

// Audio thread; no allocation, no lock. ProcessChannelPair over n samples of the piece's
// high-rate buffers, in place, from high-rate sample `offset` of the piece (a segment may start
// anywhere: its first frame's up-sampling happened with the piece's earlier samples when the
// offset is odd). When it answers true (a runaway) the down-sampled frames and the FR units'
// down-sampling state are meaningless: the caller restores that state and down-samples again
// from the high-rate block the engine has silenced.
bool ProcessChannelPairResampled(TChannel& left, TChannel& right, const TArdentwerkerParams& params,
                                 const TSaturationConstants& k, int32_t n, float* highLeft, float* highRight,
                                 const TPairResampling& resampling, int32_t offset,
                                 TLoopEncoding encoding = TLoopEncoding::Sse2);

