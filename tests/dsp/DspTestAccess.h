// The tests' view of the engine's and the FR unit's private state: the production headers
// carry no inspection API, only a friend declaration of these structs. Inspect(x) answers the
// view of x.
#pragma once

#include "common/MultiReadLock.h"
#include "dsp/Ardentwerker.h"
#include "dsp/FloorReducer.h"

struct TArdentwerkerTestAccess {
  const TArdentwerker& Engine;

  int32_t Rate() const { return Engine.FRate; }
  int32_t FadeOutLength() const { return Engine.FFadeOutLength; }
  double FadeOutStep() const { return Engine.FFadeOutStep; }
  int32_t FadeInLength() const { return Engine.FFadeInLength; }
  // The hand-over flags, read under the lock as the audio thread reads them.
  bool Changed() const {
    TReadGuard guard(Engine.FParamLock);
    return Engine.FChanged;
  }
  bool FadeRequested() const {
    TReadGuard guard(Engine.FParamLock);
    return Engine.FFadeRequested;
  }
  const TChannel& LeftChannel() const { return Engine.FLeft; }
  const TChannel& RightChannel() const { return Engine.FRight; }
  // The pending and working blocks belong to the audio thread: read them there, or while no
  // block runs.
  const TArdentwerkerParams& CurrentParams() const { return Engine.FCurrent; }
  const TArdentwerkerParams& PendingParams() const { return Engine.FPending; }
  const TArdentwerkerParams& WorkingParams() const { return Engine.FWorking; }
};

struct TFloorReducerTestAccess {
  const TFloorReducer& Unit;

  double Gain() const { return Unit.Gain(); }
  uint32_t Seed() const { return Unit.FSeed; }
  const TBiquadCoefs& CutCoefs() const { return Unit.FCutCoefs; }
  const TBiquadCoefs& BoostCoefs() const { return Unit.FBoostCoefs; }
  const TBiquadState& CutState() const { return Unit.FCutState; }
  const TBiquadState& BoostState() const { return Unit.FBoostState; }
  const THalfBandFilter& UpFilter() const { return Unit.FUpFilter; }
  const THalfBandFilter& DownFilter() const { return Unit.FDownFilter; }
};

inline TArdentwerkerTestAccess Inspect(const TArdentwerker& engine) { return {engine}; }
inline TFloorReducerTestAccess Inspect(const TFloorReducer& unit) { return {unit}; }
