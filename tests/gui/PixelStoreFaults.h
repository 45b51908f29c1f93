// The unit tests' way to make a bitmap's pixel store fail (Windows build): the tests link the
// platform half of TLinearBitmap with its system calls diverted (PixelStoreFaultsWin32.cpp), so
// a chosen step of the next creation is refused as the system refuses it, and the old bitmap
// must survive. The shipped library makes the calls directly.
#pragma once

#include <atomic>

struct TPixelStoreFaults {
  enum class TStep { None, Context, Section, Select };
  // Consumed by the next creation, whichever thread makes it.
  static std::atomic<TStep> FailNext;
};
