// THalfBandFilter: the low-pass filter of the 2x up- and down-sampling around the saturation
// engine, a polyphase IIR half-band filter run at the high rate, one sample per call.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/Lanes.h"

// The coefficient set every resampler uses: two allpass sections per branch. Flat within
// 0.0001 dB up to 0.225 of the high rate, -3 dB at 0.25, at least 53 dB down from 0.275.
constexpr int32_t kHalfBandSectionCount = 2;
constexpr double kHalfBandCoefsA[kHalfBandSectionCount] = {0.12073211751675449, 0.6632020224193995};
constexpr double kHalfBandCoefsB[kHalfBandSectionCount] = {0.3903621872345006, 0.890786832653497};

// One allpass section in z^-2, (a + z^-2) / (1 + a z^-2): u1, u2 are its last two inputs, y1, y2
// its last two outputs.
struct TAllpassMemory {
  double u1 = 0.0, u2 = 0.0, y1 = 0.0, y2 = 0.0;

  double Process(double a, double u) {
    const double y = a * (u - y2) + u2;
    u2 = u1;
    u1 = u;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// H(z) = 0.5 (A(z^2) + z^-1 B(z^2)): branch A undelayed, branch B one high-rate sample late.
// Every call runs all sections of both branches, so the zeros of up-sampling and the discarded
// samples of down-sampling cost as much as the others.
class THalfBandFilter {
 public:
  // Copies both coefficient arrays (sectionCount entries each, first section first); any thread.
  THalfBandFilter(const double* coefsA, const double* coefsB, int32_t sectionCount);
  // The standard coefficient set.
  THalfBandFilter();

  // Audio thread; never blocks or allocates.
  double Process(double x);
  void Clear();

  int32_t SectionCount() const { return FSectionCount; }
  double CoefA(int32_t section) const { return FCoefsA[section]; }
  double CoefB(int32_t section) const { return FCoefsB[section]; }
  // Section memories: branch A's sections first, then branch B's.
  const std::vector<TAllpassMemory>& Memories() const { return FMemories; }
  double PrevB() const { return FPrevB; }

 private:
  template <int N, int Channels>
  friend class THalfBandLanes;

  double FPrevB = 0.0;
  double FOutputScale = 0.5;
  int32_t FSectionCount;
  std::vector<double> FCoefsA;
  std::vector<double> FCoefsB;
  std::vector<TAllpassMemory> FMemories;
};

// Filters of N sections (no more, no fewer) held in registers for a block: one filter, or two
// side by side (the first in the low lane). Every lane performs the operations of
// THalfBandFilter::Process in the same order, so the results are bit-identical to it. Load the
// filters, process, then store them back before anything else touches them.
template <int N, int Channels>
class THalfBandLanes {
  using V = Lanes::TValue<Channels>;

 public:
  template <typename... TFilters>
  explicit THalfBandLanes(const TFilters&... filters) {
    for (int i = 0; i < N; ++i) {
      FCoefs[i] = Lanes::Pack(filters.FCoefsA[i]...);
      FCoefs[N + i] = Lanes::Pack(filters.FCoefsB[i]...);
    }
    for (int i = 0; i < 2 * N; ++i) {
      FU1[i] = Lanes::Pack(filters.FMemories[i].u1...);
      FU2[i] = Lanes::Pack(filters.FMemories[i].u2...);
      FY1[i] = Lanes::Pack(filters.FMemories[i].y1...);
      FY2[i] = Lanes::Pack(filters.FMemories[i].y2...);
    }
    FPrevB = Lanes::Pack(filters.FPrevB...);
    FOutputScale = Lanes::Pack(filters.FOutputScale...);
  }

  template <typename... TFilters>
  void Store(TFilters&... filters) const {
    for (int i = 0; i < 2 * N; ++i) {
      Lanes::Unpack(FU1[i], filters.FMemories[i].u1...);
      Lanes::Unpack(FU2[i], filters.FMemories[i].u2...);
      Lanes::Unpack(FY1[i], filters.FMemories[i].y1...);
      Lanes::Unpack(FY2[i], filters.FMemories[i].y2...);
    }
    Lanes::Unpack(FPrevB, filters.FPrevB...);
  }

  V Process(V x) {
    const V yA = RunBranch(0, x);
    const V result = Lanes::Mul(FOutputScale, Lanes::Add(yA, FPrevB));
    FPrevB = RunBranch(N, x);
    return result;
  }

 private:
  // TAllpassMemory::Process on each section of one branch.
  V RunBranch(int first, V u) {
    for (int i = first; i < first + N; ++i) {
      const V y = Lanes::Add(Lanes::Mul(FCoefs[i], Lanes::Sub(u, FY2[i])), FU2[i]);
      FU2[i] = FU1[i];
      FU1[i] = u;
      FY2[i] = FY1[i];
      FY1[i] = y;
      u = y;
    }
    return u;
  }

  V FCoefs[2 * N];
  V FU1[2 * N], FU2[2 * N], FY1[2 * N], FY2[2 * N];
  V FPrevB;
  V FOutputScale;
};
