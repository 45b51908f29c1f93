// Loading plug-in DLLs with the Windows loader.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/PluginLibraryPlatform.h"

namespace kestrum::host::platform {
namespace {

std::string describeSystemError(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message;
  if (length != 0 && text != nullptr) {
    message.assign(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
      message.pop_back();
    }
  }
  LocalFree(text);
  char number[32];
  std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
  return message.empty() ? std::string(number) : message + " (" + number + ")";
}

}  // namespace

void* openModule(const std::string& path, std::string& error) {
  // A full path lets the loader find the plug-in's own dependencies beside it, and keeps a bare
  // name from being looked up in the system directories before the current one.
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) {
    error = "cannot resolve the path: " + describeSystemError(GetLastError());
    return nullptr;
  }
  // No "cannot find DLL" dialog boxes: the caller reports the failure itself.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = GetLastError();
  SetErrorMode(previousMode);
  if (module == nullptr) {
    error = describeSystemError(code);
  }
  return reinterpret_cast<void*>(module);
}

void* findSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

const std::vector<std::string>& entryNames() {
#if defined(_WIN64)
  // 64-bit hosts look for VSTPluginMain first, as plug-ins for them export it.
  static const std::vector<std::string> names{"VSTPluginMain", "main"};
#else
  // Plug-ins for 32-bit Windows hosts export their entry as "main" (through a .def file).
  static const std::vector<std::string> names{"main", "VSTPluginMain"};
#endif
  return names;
}

}  // namespace kestrum::host::platform
