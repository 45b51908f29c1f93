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
  SumSquares = 0.0;
  LevelSum = 0.0;
  std::fill(Ring.begin(), Ring.begin() + WindowLength, 0.0f);
  RingIndex = 0;
}
