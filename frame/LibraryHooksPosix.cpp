// Library attach and detach on Linux: run by the dynamic loader. The library's static objects
// (among them the text engine with its faces, FreeType and its own fontconfig configuration) are
// destroyed after OnLibraryUnload, as the loader unloads the library; nothing of theirs outlives
// it in a host that loads and unloads the plug-in.
#include "frame/PluginEntry.h"

#if defined(KESTRUM_STATIC_CXX_RUNTIME)
// The C++ runtime linked into the plug-in sets aside a pool for exceptions as the library loads;
// freed as it unloads, or each load after an unload would leave 71 KiB behind.
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

namespace {
__attribute__((constructor)) void OnLibraryLoad() { LibraryAttach(); }
__attribute__((destructor)) void OnLibraryUnload() {
  LibraryDetach();
#if defined(KESTRUM_STATIC_CXX_RUNTIME)
  __gnu_cxx::__freeres();
#endif
}
}  // namespace
