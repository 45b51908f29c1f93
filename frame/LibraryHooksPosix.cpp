// Library attach and detach on Linux: run by the dynamic loader.
#include "frame/PluginEntry.h"

namespace {
__attribute__((constructor)) void OnLibraryLoad() { LibraryAttach(); }
__attribute__((destructor)) void OnLibraryUnload() { LibraryDetach(); }
}  // namespace
