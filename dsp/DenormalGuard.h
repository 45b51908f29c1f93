// TDenormalGuard: flush-to-zero and denormals-are-zero for the SSE unit while a block runs,
// restoring the caller's (the host's) mode afterwards.
//
// The engine's recursive filters are kept clear of denormals by the FR noise floor on their
// input and the RMS detector by its constant offset; the guard covers what is left, such as a
// fade ending in silence or a host that feeds exact zeros.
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

// Block routines use SSE2 vectors on the stack. i686 GCC assumes a 16-byte aligned stack, which
// neither Win32 hosts nor every thread start guarantee, so those routines realign on entry.
#if defined(__i386__)
#define KESTRUM_SSE_ENTRY __attribute__((force_align_arg_pointer))
#else
#define KESTRUM_SSE_ENTRY
#endif
