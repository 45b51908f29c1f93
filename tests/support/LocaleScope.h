// Switches the calling thread to a locale whose decimal separator is a comma, and back.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <clocale>
#endif

class TCommaLocaleScope {
 public:
  TCommaLocaleScope() {
#if defined(_WIN32)
    FPrevious = GetThreadLocale();
    FApplied = SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT)) != 0;
#else
    FApplied = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
#endif
  }
  ~TCommaLocaleScope() {
#if defined(_WIN32)
    SetThreadLocale(FPrevious);
#else
    std::setlocale(LC_ALL, "C");
#endif
  }
  TCommaLocaleScope(const TCommaLocaleScope&) = delete;
  TCommaLocaleScope& operator=(const TCommaLocaleScope&) = delete;
  bool Applied() const { return FApplied; }

 private:
  bool FApplied = false;
#if defined(_WIN32)
  LCID FPrevious = 0;
#endif
};
