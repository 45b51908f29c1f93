// The local time of day as a fraction of a day, in [0, 1). It seeds the noise generators. The
// unit tests link a fixed one of their own (tests/support/FixedTimeOfDay.cpp), so their output
// repeats sample for sample.
#pragma once

double TimeOfDayFraction();
