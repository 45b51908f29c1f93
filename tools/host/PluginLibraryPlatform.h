// What PluginLibrary needs from the operating system; one implementation per platform
// (PluginLibraryPosix.cpp, PluginLibraryWin32.cpp).
#pragma once

#include <string>
#include <vector>

namespace kestrum::host::platform {

// Opens the module; on failure answers null and sets error to the system's reason.
void* openModule(const std::string& path, std::string& error);
// Answers the address of an exported name, or null.
void* findSymbol(void* module, const char* name);
void closeModule(void* module);
// Exported names a plug-in's entry may have here, in the order they are tried.
const std::vector<std::string>& entryNames();

}  // namespace kestrum::host::platform
