// The unit tests' way to make the plug-in's data modules fail: they link their own two factories
// of params/VSTDataModule.h (DataModuleFaults.cpp) in place of the effect's
// (effect/DataModuleFactories.cpp). These make the real modules unless a test asks the next
// creation to fail. The shipped library calls the effect's directly.
#pragma once

#include <atomic>

struct TDataModuleFaults {
  enum class TInstanceFault {
    None,
    Throws,       // EPluginError("no params")
    OutOfMemory,  // std::bad_alloc
    NoProcessor,  // the effect's module without its processing component: the effect object refuses it
  };
  // Consumed by the next instance data module asked for.
  static std::atomic<TInstanceFault> NextInstance;
  // The next library data module asked for throws EPluginError("no skin").
  static std::atomic<bool> NextLibraryThrows;
  // How many modules made without a processing component have been released.
  static std::atomic<int> ReleasedWithoutProcessor;
};
