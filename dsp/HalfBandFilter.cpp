/*
 * Builds a half-band filter from two branches of all-pass sections sharing one memory array,
 * branch A's sections first. Process adds A's output for the current input to B's output from the
 * previous call, scaled.
 */
#include "dsp/HalfBandFilter.h"

// A negative count becomes zero.
THalfBandFilter::THalfBandFilter(const double* coefsA, const double* coefsB, int32_t sectionCount)
    : FSectionCount(sectionCount > 0 ? sectionCount : 0),
      FCoefsA(coefsA, coefsA + FSectionCount),
      FCoefsB(coefsB, coefsB + FSectionCount),
      FMemories(2 * static_cast<size_t>(FSectionCount)) {}

THalfBandFilter::THalfBandFilter() : THalfBandFilter(kHalfBandCoefsA, kHalfBandCoefsB, kHalfBandSectionCount) {}

namespace {

double RunBranch(const double* coefs, TAllpassMemory* memories, int32_t count, double u) {
  for (int32_t i = 0; i < count; ++i) u = memories[i].Process(coefs[i], u);
  return u;
}

}  // namespace

double THalfBandFilter::Process(double x) {
  const double yA = RunBranch(FCoefsA.data(), FMemories.data(), FSectionCount, x);
  const double result = FOutputScale * (yA + FPrevB);
  // B runs after the sum, so its output enters only on the next call.
  FPrevB = RunBranch(FCoefsB.data(), FMemories.data() + FSectionCount, FSectionCount, x);
  return result;
}

void THalfBandFilter::Clear() {
  for (TAllpassMemory& memory : FMemories) memory = TAllpassMemory{};
  FPrevB = 0.0;
}
