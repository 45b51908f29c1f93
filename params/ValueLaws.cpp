/*
 * Turns a parameter's stored integer C and range maximum M into real values and texts. Every law
 * starts from Fraction's x = C / M in long double and rounds to double only at the end.
 */
#include "params/ValueLaws.h"

#include <cmath>

#include "params/ValueFormat.h"

namespace ValueLaws {
namespace {

// M = 0 gives x = 0 rather than a division by zero.
long double Fraction(int32_t c, int32_t m) {
  return m != 0 ? static_cast<long double>(c) / static_cast<long double>(m) : 0.0L;
}

// Kept in long double so DryGainText formats the unrounded gain: C = 3, M = 4 gives (0.75 - 0.5) *
// 96 = 24.
long double DryGainExtended(int32_t c, int32_t m) { return (Fraction(c, m) - 0.5L) * 96.0L; }

}  // namespace

double Level(int32_t c, int32_t m) { return static_cast<double>((Fraction(c, m) - 0.5L) * 72.0L); }

double Frequency(int32_t c, int32_t m) {
  static const long double kRatio = 16.0L / 22000.0L;
  // x = 0 gives 22000 * 16 / 22000 = 16 Hz and x = 1 gives 22000 Hz; x = 0.5 gives 22000 * sqrt(16
  // / 22000), about 593.3 Hz.
  return static_cast<double>(22000.0L * std::exp(std::log(kRatio) * (1.0L - Fraction(c, m))));
}

double Bandwidth(int32_t c, int32_t m) { return static_cast<double>(Fraction(c, m) * 5.0L); }

double WideBandwidth(int32_t c, int32_t m) { return static_cast<double>(Fraction(c, m) * 25.0L); }

double FrGain(int32_t c, int32_t m) { return static_cast<double>(Fraction(c, m) * 100.0L); }

// C = 0 gives -100 whatever M is, while C = 1, M = 100 already gives (0.01 - 0.5) * 96 = -47.04.
double DryGain(int32_t c, int32_t m) { return c == 0 ? -100.0 : static_cast<double>(DryGainExtended(c, m)); }

TParamText TwoDecimals(double realValue) { return FormatFixed(realValue, 2); }

TParamText NoDecimals(double realValue) { return FormatFixed(realValue, 0); }

TParamText DryGainText(int32_t c, int32_t m) {
  return c == 0 ? TParamText::From("Off") : FormatFixed(DryGainExtended(c, m), 2);
}

}  // namespace ValueLaws
