// Library attach and detach on Windows.
#include <windows.h>

#include "common/StackAlign.h"
#include "frame/PluginEntry.h"

// The loader's thread, under the loader lock: builds or releases the shared data module only.
extern "C" BOOL WINAPI KESTRUM_REALIGN_STACK DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      LibraryAttach();
      break;
    case DLL_PROCESS_DETACH:
      LibraryDetach();
      break;
    default:
      break;
  }
  return TRUE;
}
