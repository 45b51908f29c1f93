// TDenormalGuard: flush-to-zero and denormals-are-zero for the SSE unit while a block runs,
// restoring the caller's (the host's) mode afterwards. Each write of the control register
// stalls the processor's pipeline, so the driver sets it once, around the whole chain; the dsp
// routines count on it and set nothing themselves.
//
// The engine's recursive filters are kept clear of denormals by the FR noise floor on their
// input and the RMS detector by its constant offset; the guard covers what is left, such as a
// fade ending in silence, a host that feeds exact zeros and the FR unit's filters that never
// see the noise.
#pragma once

#include <xmmintrin.h>

class TDenormalGuard {
 public:
  TDenormalGuard() : FSaved(_mm_getcsr()) { _mm_setcsr(FSaved | kFlushToZero | kDenormalsAreZero); }
  ~TDenormalGuard() { _mm_setcsr(FSaved); }
  TDenormalGuard(const TDenormalGuard&) = delete;
  TDenormalGuard& operator=(const TDenormalGuard&) = delete;

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned FSaved;
};
