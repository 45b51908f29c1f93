// A loaded plug-in file and its entry point.
#pragma once

#include <string>

#include "frame/DAEffect.h"

namespace kestrum::host {

// The plug-in's exported entry: called with the host's callback, answers the new effect record or null.
using PluginEntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback host);

class PluginLibrary {
 public:
  // Loads the file and finds its entry; throws HostError naming the file and the reason.
  // A bare file name means a file in the current directory, never one found on a search path.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const std::string& path() const { return path_; }
  PluginEntryProc entry() const { return entry_; }
  // The exported name the entry was found under.
  const std::string& entryName() const { return entryName_; }

 private:
  void release() noexcept;

  std::string path_;
  void* module_ = nullptr;
  PluginEntryProc entry_ = nullptr;
  std::string entryName_;
};

}  // namespace kestrum::host
