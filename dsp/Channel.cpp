#include "dsp/Channel.h"

#include <algorithm>
#include <cmath>

TChannel::TChannel(int32_t rate) { SetSampleRate(rate); }

void TChannel::SetSampleRate(int32_t rate) {
  Rate = rate > 0 ? rate : 1;
  RingCapacity = static_cast<int32_t>(Rate * kMaxRmsTime) + 1;
  Ring.assign(static_cast<std::size_t>(RingCapacity), 0.0f);
  RingIndex = 0;
  SetRmsTime(RmsTime);
}

void TChannel::SetRmsTime(double seconds) {
  RmsTime = seconds;
  // Worked out in floating point so that hostile times (negative, huge, not a number) cannot
  // overflow the integer; the window always holds at least one square.
  const double length = std::floor(Rate * seconds) + 1.0;
  if (!(length >= 1.0))
    WindowLength = 1;
  else if (length > RingCapacity)
    WindowLength = RingCapacity;
  else
    WindowLength = static_cast<int32_t>(length);
  LastIndex = WindowLength - 1;
  InvWindow = 1.0 / WindowLength;
  // A shorter window must not leave the next write beyond its end.
  if (RingIndex > LastIndex) RingIndex = 0;
}

void TChannel::Clear() {
  HighPass.Clear();
  Band1Pre.Clear();
  Band2.Clear();
  Band3.Clear();
  Band4.Clear();
  Band1Post.Clear();
  FadeGain = 0.0;
  RefillRing(0.0f);
}

void TChannel::RefillRing(float square) {
  RingFill = square;
  RingFilled = 0;
  RingIndex = 0;
  // Exact: a float's 24 bits times a count below 2^19 fit a double. (The level would hold the
  // newest square at full precision; the float's rounding is far below anything audible.)
  SumSquares = static_cast<double>(square) * WindowLength;
  LevelSum = SumSquares;
}

void TChannel::FillRingUpTo(int64_t end) {
  const int32_t last = static_cast<int32_t>(std::min<int64_t>(end, WindowLength));
  std::fill(Ring.begin() + RingFilled, Ring.begin() + last, RingFill);
  RingFilled = last;
}
