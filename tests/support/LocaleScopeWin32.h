// TCommaLocaleScope on Windows: the calling thread's locale becomes German (decimal comma).
#pragma once

#include <windows.h>

class TCommaLocaleScope {
 public:
  TCommaLocaleScope()
      : FPrevious(GetThreadLocale()),
        FApplied(SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT)) != 0) {}
  ~TCommaLocaleScope() { SetThreadLocale(FPrevious); }
  TCommaLocaleScope(const TCommaLocaleScope&) = delete;
  TCommaLocaleScope& operator=(const TCommaLocaleScope&) = delete;
  bool Applied() const { return FApplied; }

 private:
  LCID FPrevious;
  bool FApplied;
};
