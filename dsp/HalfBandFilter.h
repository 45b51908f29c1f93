// THalfBandFilter: the low-pass filter of the 2x up- and down-sampling around the saturation
// engine, a polyphase IIR half-band filter; its state, the plain form run at the high rate one
// sample per call, and the polyphase forms the resamplers run for a block.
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
// Process runs every section of both branches on every high-rate sample: the plain form, kept
// as the reference. The resamplers use the polyphase forms below, which compute only what
// reaches an output.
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
  friend class THalfBandBranchLanes;
  template <int N, int Channels>
  friend class THalfBandInterpolatorLanes;
  template <int N, int Channels>
  friend class THalfBandDecimatorLanes;

  double FPrevB = 0.0;
  double FOutputScale = 0.5;
  int32_t FSectionCount;
  std::vector<double> FCoefsA;
  std::vector<double> FCoefsB;
  std::vector<TAllpassMemory> FMemories;
};

// Each section works in z^-2, so a branch splits into two independent chains at the low rate:
// one fed by the even high-rate samples, one by the odd. Between pairs of high-rate samples (even
// first) a section keeps the even chain's last input and output in u2, y2 and the odd chain's in
// u1, y1.

// The chain of one phase through the N sections (no more, no fewer) of one branch, for one
// filter or two side by side (the first in the low lane), held in registers for a block. Each
// step performs the operations of TAllpassMemory::Process in the same order, so the outputs are
// bit-identical to the plain filter's for that phase. The other phase's memories are left alone.
template <int N, int Channels>
class THalfBandBranchLanes {
  using V = Lanes::TValue<Channels>;

 public:
  enum TBranch { kBranchA, kBranchB };
  enum TPhase { kEven, kOdd };

  template <typename... TFilters>
  KESTRUM_LANES_INLINE THalfBandBranchLanes(TBranch branch, TPhase phase, const TFilters&... filters)
      : FFirst(branch == kBranchA ? 0 : N),
        FU(phase == kEven ? &TAllpassMemory::u2 : &TAllpassMemory::u1),
        FY(phase == kEven ? &TAllpassMemory::y2 : &TAllpassMemory::y1) {
    for (int i = 0; i < N; ++i) {
      FCoefs[i] = Lanes::Pack((branch == kBranchA ? filters.FCoefsA : filters.FCoefsB)[i]...);
      FU1[i] = Lanes::Pack(filters.FMemories[FFirst + i].*FU...);
      FY1[i] = Lanes::Pack(filters.FMemories[FFirst + i].*FY...);
    }
  }

  template <typename... TFilters>
  KESTRUM_LANES_INLINE void Store(TFilters&... filters) const {
    for (int i = 0; i < N; ++i) {
      Lanes::Unpack(FU1[i], filters.FMemories[FFirst + i].*FU...);
      Lanes::Unpack(FY1[i], filters.FMemories[FFirst + i].*FY...);
    }
  }

  // One step of the chain: its next high-rate sample in, the branch's output for it out.
  KESTRUM_LANES_INLINE V Process(V u) {
    for (int i = 0; i < N; ++i) {
      const V y = Lanes::Add(Lanes::Mul(FCoefs[i], Lanes::Sub(u, FY1[i])), FU1[i]);
      FU1[i] = u;
      FY1[i] = y;
      u = y;
    }
    return u;
  }

 private:
  int FFirst;
  double TAllpassMemory::*FU;
  double TAllpassMemory::*FY;
  V FCoefs[N];
  // The chain's previous input and output of each section.
  V FU1[N], FY1[N];
};

// 2x up-sampling: each low-rate sample x becomes the filter's outputs for x and for a zero after
// it, as THalfBandFilter::Process(x), Process(0.0) give them, bit for bit. The odd chains only
// ever see zeros, so from Clear on their memories and PrevB stay exactly +0: their outputs are
// that +0 and are not computed. The additions of it stay, since +0 turns a -0 into +0.
template <int N, int Channels>
class THalfBandInterpolatorLanes {
  using V = Lanes::TValue<Channels>;
  using TBranch = THalfBandBranchLanes<N, Channels>;

 public:
  template <typename... TFilters>
  KESTRUM_LANES_INLINE explicit THalfBandInterpolatorLanes(const TFilters&... filters)
      : FA(TBranch::kBranchA, TBranch::kEven, filters...),
        FB(TBranch::kBranchB, TBranch::kEven, filters...),
        FOutputScale(Lanes::Pack(filters.FOutputScale...)),
        FZero(Lanes::Splat<Channels>(0.0)) {}

  template <typename... TFilters>
  KESTRUM_LANES_INLINE void Store(TFilters&... filters) const {
    FA.Store(filters...);
    FB.Store(filters...);
  }

  KESTRUM_LANES_INLINE void Process(V x, V& first, V& second) {
    first = Lanes::Mul(FOutputScale, Lanes::Add(FA.Process(x), FZero));
    second = Lanes::Mul(FOutputScale, Lanes::Add(FZero, FB.Process(x)));
  }

 private:
  TBranch FA, FB;
  V FOutputScale;
  V FZero;
};

// 2x down-sampling: of each pair of high-rate samples the output for the first (kept) is
// THalfBandFilter::Process(kept), bit for bit, and the output for the second is dropped. So only
// branch A's even chain (for the kept output) and branch B's odd chain (delayed, for the next
// kept output) run; the other two chains feed only dropped outputs, and their memories stay as
// they were.
template <int N, int Channels>
class THalfBandDecimatorLanes {
  using V = Lanes::TValue<Channels>;
  using TBranch = THalfBandBranchLanes<N, Channels>;

 public:
  template <typename... TFilters>
  KESTRUM_LANES_INLINE explicit THalfBandDecimatorLanes(const TFilters&... filters)
      : FA(TBranch::kBranchA, TBranch::kEven, filters...),
        FB(TBranch::kBranchB, TBranch::kOdd, filters...),
        FPrevB(Lanes::Pack(filters.FPrevB...)),
        FOutputScale(Lanes::Pack(filters.FOutputScale...)) {}

  template <typename... TFilters>
  KESTRUM_LANES_INLINE void Store(TFilters&... filters) const {
    FA.Store(filters...);
    FB.Store(filters...);
    Lanes::Unpack(FPrevB, filters.FPrevB...);
  }

  KESTRUM_LANES_INLINE V Process(V kept, V dropped) {
    const V result = Lanes::Mul(FOutputScale, Lanes::Add(FA.Process(kept), FPrevB));
    FPrevB = FB.Process(dropped);
    return result;
  }

 private:
  TBranch FA, FB;
  V FPrevB;
  V FOutputScale;
};
