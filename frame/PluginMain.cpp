// The exported entry of the plug-in binary. On Windows the .def file exports VSTPluginMain
// under the name main; on Linux both names are exported.
#include "common/StackAlign.h"
#include "frame/PluginEntry.h"

#if defined(_WIN32)
#define KESTRUM_EXPORT
#else
#define KESTRUM_EXPORT __attribute__((visibility("default")))
#endif

// Whatever thread the host creates instances on; may allocate, and may block on a message box
// when creation fails.
extern "C" KESTRUM_EXPORT KESTRUM_REALIGN_STACK AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster) {
  return CreateEffectInstance(audioMaster);
}

#if !defined(_WIN32)
// C++ reserves the name main for programs, so the alias is made at the symbol level.
extern "C" KESTRUM_EXPORT AEffect* VSTPluginMainAlias(audioMasterCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
