// The library entry: library attach and detach (the shared skin data module) and the creation
// of effect instances for the exported main.
#pragma once

#include "frame/DAEffect.h"

class TLibraryDataModule;

// The library-wide skin data module; null before attach, after detach or after a failed attach.
TLibraryDataModule* EffectDataModule();

// Process attach: creates the skin data module (CreateLibraryDataModule). A failure is shown and
// leaves it null.
void LibraryAttach();
// Process detach: releases the skin data module.
void LibraryDetach();

// The body of main: checks the host, builds the data module (CreateInstanceDataModule) and the
// effect object, and answers the effect's record, or null after showing what went wrong.
AEffect* CreateEffectInstance(audioMasterCallback audioMaster);
