// Switches the calling thread to a locale whose decimal separator is a comma, and back.
#pragma once

#if defined(_WIN32)
#include "tests/support/LocaleScopeWin32.h"
#else
#include <clocale>

class TCommaLocaleScope {
 public:
  TCommaLocaleScope() : FApplied(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
  ~TCommaLocaleScope() { std::setlocale(LC_ALL, "C"); }
  TCommaLocaleScope(const TCommaLocaleScope&) = delete;
  TCommaLocaleScope& operator=(const TCommaLocaleScope&) = delete;
  bool Applied() const { return FApplied; }

 private:
  bool FApplied;
};
#endif
