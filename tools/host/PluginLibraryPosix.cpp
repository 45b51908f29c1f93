// Loading plug-ins with the dynamic linker.
#include <dlfcn.h>

#include "host/PluginLibraryPlatform.h"

namespace kestrum::host::platform {

void* openModule(const std::string& path, std::string& error) {
  // dlopen searches the library path for names without a slash; a host means the file it was given.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "unknown dynamic linker error";
  }
  return module;
}

void* findSymbol(void* module, const char* name) { return dlsym(module, name); }

void closeModule(void* module) { dlclose(module); }

const std::vector<std::string>& entryNames() {
  static const std::vector<std::string> names{"VSTPluginMain", "main"};
  return names;
}

}  // namespace kestrum::host::platform
