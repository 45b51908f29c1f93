// Locale services of the platform: the user's decimal separator and locale-aware,
// case-insensitive comparison of names.
#pragma once

#include <string>

// The decimal separator of the calling thread's locale; "." when the locale gives none.
// Writes at most size-1 characters plus NUL into buffer and never allocates.
void LocaleDecimalSeparator(char* buffer, int size);

// True when the two texts are equal without regard to case, by the user's locale.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
