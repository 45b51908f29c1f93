// The local time of day as a fraction of a day, in [0, 1). It seeds the noise generators, so
// tests replace the source to get the same output sample for sample.
#pragma once

using TTimeOfDaySource = double (*)();

double TimeOfDayFraction();

// Installs a source and answers the previous one; nullptr restores the clock.
TTimeOfDaySource SetTimeOfDaySource(TTimeOfDaySource source);
