// Display formatting of parameter values.
#pragma once

#include "params/ParamText.h"

// Fixed notation with the given number of decimals: the value is taken to 18 significant
// digits, then cut at the last shown digit, a following digit of 5 or more rounding the
// magnitude up (halves away from zero). A value that rounds to zero shows without sign. The
// decimal separator is the locale's. Never allocates.
TParamText FormatFixed(long double value, int decimals);

// The same with an explicit separator (for tests).
TParamText FormatFixed(long double value, int decimals, const char* separator);
