// Biquad coefficients (normalised to a0 = 1), the direct-form-I state, and the peaking-filter
// design in bandwidth form shared by the equaliser bands and the FR band.
#pragma once

#include <cmath>

struct TBiquadCoefs {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

  static TBiquadCoefs PassThrough() { return TBiquadCoefs{}; }
};

// True when the filter passes every signal unchanged: b0 = 1 and the numerator's other terms
// equal the denominator's, so the two cancel. A peaking band at exactly 0 dB is one (its
// formulas give the same expressions for b1, b2 as for a1, a2), and so is a pass-through.
inline bool IsIdentity(const TBiquadCoefs& c) { return c.b0 == 1.0 && c.b1 == c.a1 && c.b2 == c.a2; }

// x1, x2: the last two inputs; y1, y2: the last two outputs.
struct TBiquadState {
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

  void Clear() { *this = TBiquadState{}; }

  // Whether the memories are as an identity filter leaves them (inputs equal to outputs), to
  // within a residue far below a float's step. A band just set to 0 dB still rings out what it
  // held: the loops compute it, as before, until that has died away, and skip it from then on.
  bool FollowsItsInput() const {
    constexpr double kSettledResidue = 1e-12;
    const double scale = std::fmax(std::fmax(std::fabs(x1), std::fabs(x2)), std::fmax(std::fabs(y1), std::fabs(y2)));
    return std::fabs(y1 - x1) <= kSettledResidue * scale && std::fabs(y2 - x2) <= kSettledResidue * scale;
  }

  // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
  double Process(const TBiquadCoefs& c, double x) {
    const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The frequency-dependent terms of a peaking band: w0 = 2 pi F / R, and alpha from the
// bandwidth B in octaves. Valid only for an active band (see PeakingIsActive).
struct TPeakingShape {
  double c = 1.0;      // cos w0
  double alpha = 0.0;  // sin w0 * sinh(ln 2 / 2 * B * w0 / sin w0)
};

// A band at or above 0.96 times the rate is a pass-through. So is a band of zero frequency
// or zero bandwidth (as at creation, before the first real values arrive): its formulas
// would divide zero by zero or put the poles on the unit circle.
inline bool PeakingIsActive(double rate, double freq, double bandwidth) {
  return rate * 0.96 > freq && freq > 0.0 && bandwidth > 0.0;
}

inline TPeakingShape PeakingShape(double rate, double freq, double bandwidth) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kHalfLn2 = 0.34657359027997264;
  const double w0 = kTwoPi * freq / rate;
  const double s = std::sin(w0);
  TPeakingShape shape;
  shape.c = std::cos(w0);
  shape.alpha = s * std::sinh(kHalfLn2 * bandwidth * w0 / s);
  return shape;
}

// Peaking filter with linear amplitude A = 10^(dB / 40).
inline TBiquadCoefs PeakingCoefs(const TPeakingShape& shape, double a) {
  const double a0 = 1.0 + shape.alpha / a;
  TBiquadCoefs coefs;
  coefs.b0 = (1.0 + shape.alpha * a) / a0;
  coefs.b1 = -2.0 * shape.c / a0;
  coefs.b2 = (1.0 - shape.alpha * a) / a0;
  coefs.a1 = -2.0 * shape.c / a0;
  coefs.a2 = (1.0 - shape.alpha / a) / a0;
  return coefs;
}

// 10^(dB / 40): the amplitude of a peaking band's gain.
inline double PeakingAmplitude(double gainDb) { return std::pow(10.0, gainDb / 40.0); }

// False when a design overflowed: a wide band close to the Nyquist frequency makes
// sinh(w0 / sin w0) infinite, and its coefficients come out as infinities or NaN.
inline bool CoefsAreFinite(const TBiquadCoefs& c) {
  return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
         std::isfinite(c.a2);
}
