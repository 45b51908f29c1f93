// The library entry: library attach and detach (the shared skin data module) and the creation
// of effect instances for the exported main.
#pragma once

#include <memory>

#include "frame/DAEffect.h"

class AudioEffect;
class TVSTDataModule;
class TLibraryDataModule;

// How main builds an instance; tests substitute failing steps.
struct TInstanceFactory {
  std::unique_ptr<TVSTDataModule> (*CreateDataModule)();
  // Must take the data module out of its argument before anything in construction can fail.
  AudioEffect* (*CreateEffect)(audioMasterCallback audioMaster, std::unique_ptr<TVSTDataModule>& dataModule);
};

const TInstanceFactory& DefaultInstanceFactory();

// The library-wide skin data module; null before attach, after detach or after a failed attach.
TLibraryDataModule* EffectDataModule();

// Process attach: creates the skin data module. A failure is shown and leaves it null.
void LibraryAttach(std::unique_ptr<TLibraryDataModule> (*createDataModule)() = nullptr);
// Process detach: releases the skin data module.
void LibraryDetach();

// The body of main: checks the host, builds the data module and the effect object, and answers
// the effect's record, or null after showing what went wrong.
AEffect* CreateEffectInstance(audioMasterCallback audioMaster,
                              const TInstanceFactory& factory = DefaultInstanceFactory());
