// The laws that turn a parameter's stored integer C (of range maximum M) into its real value,
// and the display texts. Computed in extended precision and rounded once to double.
#pragma once

#include <cstdint>

#include "params/ParamText.h"

namespace ValueLaws {

// (x - 0.5) * 72 dB, x = C / M: -36..+36 dB.
double Level(int32_t c, int32_t m);
// 22000 * (16 / 22000)^(1 - x) Hz: 16..22000 Hz, a factor of 1375 over the range.
double Frequency(int32_t c, int32_t m);
// x * 5 octaves.
double Bandwidth(int32_t c, int32_t m);
// x * 25 octaves.
double WideBandwidth(int32_t c, int32_t m);
// x * 100 dB.
double FrGain(int32_t c, int32_t m);
// -100 dB ("Off") at C = 0, else (x - 0.5) * 96 dB.
double DryGain(int32_t c, int32_t m);

// "%.2f" and "%.0f" of a real value, with the locale's decimal separator.
TParamText TwoDecimals(double realValue);
TParamText NoDecimals(double realValue);
// "Off" at C = 0, else (x - 0.5) * 96 formatted afresh in extended precision with two decimals.
TParamText DryGainText(int32_t c, int32_t m);

}  // namespace ValueLaws
