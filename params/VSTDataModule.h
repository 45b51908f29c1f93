// What the frame needs of a plug-in's data modules, so that it never sees the concrete effect.
//
// An effect instance owns one TVSTDataModule: its parameter host and its processing events
// component. The library owns one TLibraryDataModule shared by every instance (the skin).
// The effect layer defines the two factories (effect/DataModuleFactories.cpp, a file of their
// own, so the unit tests can link theirs in its place); the frame calls them.
#pragma once

#include <memory>

class TVSTParameterHost;
class TVSTEffect;

class TVSTDataModule {
 public:
  virtual ~TVSTDataModule() = default;
  virtual TVSTParameterHost* ParamHost() = 0;
  virtual TVSTEffect* EffectProcessor() = 0;
};

class TLibraryDataModule {
 public:
  virtual ~TLibraryDataModule() = default;
};

// Builds one instance's data module from its stored design; raises EPluginError on failure.
std::unique_ptr<TVSTDataModule> CreateInstanceDataModule();
// Builds the library-wide data module; raises EPluginError on failure.
std::unique_ptr<TLibraryDataModule> CreateLibraryDataModule();
