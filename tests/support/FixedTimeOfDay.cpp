// The time of day as the unit tests link it, in place of the core's clock (common/TimeOfDay.cpp):
// always noon, so the noise floor's seeds, and the output, repeat sample for sample.
#include "common/TimeOfDay.h"

double TimeOfDayFraction() { return 0.5; }
