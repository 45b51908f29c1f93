// For the sanitizer runs of the X11 suites: fontconfig and FreeType loaded for the whole run, as
// a host that draws text itself (Ardour, any GTK or Qt host) has them. What those libraries keep
// for the process (fontconfig's default languages and program name, read once per load) then
// stays theirs instead of being lost each time the plug-in, their only user here, unloads; and
// any leak LeakSanitizer still finds in them can be named, where frames of an unloaded library
// cannot (nor suppressed). The plug-in's own fonts, configuration and faces must still all go
// with it. The natively built suite keeps the libraries unloading with the plug-in, so its heap
// count sees what each load leaves.
#pragma once

#include <dlfcn.h>

#include <cstdio>

namespace kestrum::suite {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Under the sanitizers only; answers whether both stay loaded (said why not otherwise).
inline bool KeepFontLibrariesLoaded() {
  if (!kSanitized) return true;
  for (const char* name : {"libfontconfig.so.1", "libfreetype.so.6"}) {
    if (!dlopen(name, RTLD_NOW | RTLD_GLOBAL)) {
      std::fprintf(stderr, "cannot keep %s loaded: %s\n", name, dlerror());
      return false;
    }
  }
  return true;
}

}  // namespace kestrum::suite
