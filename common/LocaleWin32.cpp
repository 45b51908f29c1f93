#include <windows.h>

#include "common/Locale.h"

// Implements the locale services with Win32 locale calls, reading the calling thread's locale for
// the separator.
void LocaleDecimalSeparator(char* buffer, int size) {
  if (size <= 0) return;
  // LOCALE_SDECIMAL holds at most three characters plus NUL.
  char separator[8] = {};
  // A result of 0 (failure) or 1 (only the NUL) falls back to ".".
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, separator, sizeof(separator)) <= 1) {
    separator[0] = '.';
    separator[1] = '\0';
  }
  lstrcpynA(buffer, separator, size);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}
