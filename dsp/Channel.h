// TChannel: the signal state of one channel of the saturation engine: the six filter memories,
// the RMS detector's window of squared samples and the output fade.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/Biquad.h"

class TChannel {
 public:
  // Parameter thread; allocates the RMS ring.
  explicit TChannel(int32_t rate);

  // Parameter thread (never while a block runs); reallocates the ring for 0.4 s at the rate.
  void SetSampleRate(int32_t rate);
  // The window in use: Trunc(Rate * T) + 1 squares, at least 1, at most RingCapacity.
  // Does not allocate.
  void SetRmsTime(double seconds);
  // Zeroes the filter memories, the fade gain and the window in use. The fade count, step and
  // direction are the caller's. Does not touch the ring itself (see RefillRing).
  void Clear();
  // Starts the window afresh with every square equal to `square`, the running sums to match.
  // The ring itself is written later, ahead of the loop (FillRingAhead): a whole window written
  // at once would make the block of a switch far slower than the others.
  void RefillRing(float square);
  // Before the loop takes `samples` squares from the ring: writes the refill value over the
  // entries it will reach, and as many again beyond them, so that a refill is done within
  // half a window. Costs nothing once it is done.
  void FillRingAhead(int32_t samples) {
    if (RingFilled < WindowLength) FillRingUpTo(RingFilled + 2 * static_cast<int64_t>(samples));
  }

  int32_t Rate = 0;
  double RmsTime = 0.4;

  // Filter memories in signal order of creation: high-pass, band 1 pre-filter, bands 2 to 4,
  // band 1 post-filter.
  TBiquadState HighPass, Band1Pre, Band2, Band3, Band4, Band1Post;

  int32_t FadeCount = 0;  // samples left in the running fade
  bool FadingIn = false;  // the running (or last) fade is a fade-in
  double FadeGain = 0.0;
  double FadeStep = 0.0;  // added to FadeGain per sample while FadeCount > 0

  // Squared first-stage outputs, kept as 32-bit floats: 0.4 s at most.
  std::vector<float> Ring;
  int32_t RingCapacity = 0;
  int32_t RingIndex = 0;  // next entry to overwrite
  int32_t WindowLength = 1;
  int32_t LastIndex = 0;  // WindowLength - 1
  // Sum of the window as the ring holds it: each square enters as the 32-bit copy that later
  // leaves, so the running sum does not drift away from the window over a long session.
  double SumSquares = 0.0;
  // The sum the next sample's level is taken from: SumSquares with the newest square at full
  // precision instead of its copy (the conversion then stays off the per-sample dependency
  // chain, and a block boundary changes nothing).
  double LevelSum = 0.0;
  double InvWindow = 1.0;  // 1 / WindowLength
  // Entries of the window from RingFilled on still hold an earlier window: the loop reaches
  // them only after FillRingAhead has written RingFill over them (RingIndex <= RingFilled
  // until RingFilled reaches WindowLength).
  float RingFill = 0.0f;
  int32_t RingFilled = 0;

  static constexpr double kMaxRmsTime = 0.4;

 private:
  void FillRingUpTo(int64_t end);
};
