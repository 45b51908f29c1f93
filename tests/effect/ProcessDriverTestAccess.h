// The tests' view of the process driver's private parts (see tests/dsp/DspTestAccess.h).
#pragma once

#include "effect/ProcessDriver.h"
#include "tests/dsp/DspTestAccess.h"

struct TProcessDriverTestAccess {
  const TProcessDriver& Driver;

  const TArdentwerker& Engine() const { return *Driver.FEngine; }
  const TFloorReducer& ReducerL() const { return *Driver.FReducerL; }
  const TFloorReducer& ReducerR() const { return *Driver.FReducerR; }
  int32_t ScratchFrames() const { return Driver.FScratchFrames; }
};

inline TProcessDriverTestAccess Inspect(const TProcessDriver& driver) { return {driver}; }
