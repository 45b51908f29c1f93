// Library attach and detach on Windows.
#include <windows.h>

#include "frame/HostEntry.h"
#include "frame/PluginEntry.h"

extern "C" BOOL WINAPI KESTRUM_HOST_ENTRY DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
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
