/*
 * Implements the locale services with the C library: localeconv for the separator and strcasecmp
 * for case-insensitive equality.
 */
#include <clocale>
#include <cstring>
#include <strings.h>

#include "common/Locale.h"

void LocaleDecimalSeparator(char* buffer, int size) {
  if (size <= 0) return;
  const std::lconv* conventions = std::localeconv();
  const char* separator = conventions && conventions->decimal_point && *conventions->decimal_point
                              ? conventions->decimal_point
                              : ".";
  // strncpy leaves no NUL when the separator fills size-1 characters, so the next line ends the
  // buffer itself.
  std::strncpy(buffer, separator, static_cast<size_t>(size - 1));
  buffer[size - 1] = '\0';
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}
