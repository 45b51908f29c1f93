/*
 * Loads a plug-in file through the platform layer and keeps the first exported entry name that
 * resolves, trying names in the platform's order. A file that loads but exports no entry is closed
 * again and reported with every name tried. release() serves both that path and the destructor.
 */
#include "host/PluginLibrary.h"

#include "host/HostError.h"
#include "host/PluginLibraryPlatform.h"

namespace kestrum::host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  if (path.empty()) {
    throw HostError("no plug-in file given");
  }
  std::string error;
  module_ = platform::openModule(path, error);
  if (module_ == nullptr) {
    throw HostError("cannot load plug-in '" + path + "': " + error);
  }
  for (const std::string& name : platform::entryNames()) {
    if (void* symbol = platform::findSymbol(module_, name.c_str())) {
      // Function and object pointers share one representation on every platform we build for.
      entry_ = reinterpret_cast<PluginEntryProc>(symbol);
      entryName_ = name;
      return;
    }
  }
  std::string tried;
  for (const std::string& name : platform::entryNames()) {
    tried += (tried.empty() ? "'" : ", '") + name + "'";
  }
  // The destructor does not run when the constructor throws, so the module is closed here.
  release();
  throw HostError("'" + path + "' is not a plug-in: it exports no entry (looked for " + tried + ")");
}

PluginLibrary::~PluginLibrary() { release(); }

void PluginLibrary::release() noexcept {
  if (module_ != nullptr) {
    platform::closeModule(module_);
    module_ = nullptr;
  }
  entry_ = nullptr;
}

}  // namespace kestrum::host
