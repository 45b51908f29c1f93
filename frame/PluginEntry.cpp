#include "frame/PluginEntry.h"

#include <string>

#include "frame/MessageBox.h"
#include "common/PluginError.h"
#include "frame/VSTWrapper.h"
#include "params/VSTDataModule.h"

namespace {

// Written only at library attach and detach.
TLibraryDataModule* SharedDataModule = nullptr;

}  // namespace

TLibraryDataModule* EffectDataModule() { return SharedDataModule; }

void LibraryAttach() {
  delete SharedDataModule;
  SharedDataModule = nullptr;
  try {
    SharedDataModule = CreateLibraryDataModule().release();
  } catch (...) {
    ShowPluginMessage("Exception during creation of plug-in data module: " + HandledErrorText());
  }
}

void LibraryDetach() {
  delete SharedDataModule;
  SharedDataModule = nullptr;
}

AEffect* CreateEffectInstance(audioMasterCallback audioMaster) {
  if (!audioMaster) return nullptr;
  if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  if (!SharedDataModule) {
    ShowPluginMessage("Cannot initialize plug-in because its data module was not created");
    return nullptr;
  }

  std::unique_ptr<TVSTDataModule> dataModule;
  try {
    dataModule = CreateInstanceDataModule();
    if (!dataModule) throw EPluginError("no data module was created");
  } catch (...) {
    ShowPluginMessage("Exception during plug-in's params creation: " + HandledErrorText());
    return nullptr;
  }

  try {
    // The effect object takes the data module first; if it fails before that, dataModule
    // still owns it here and releases it on the way out.
    AudioEffect* effect = new TVSTEffectBase(audioMaster, dataModule);
    return effect->getAeffect();
  } catch (...) {
    ShowPluginMessage("Exception during plug-in creation: " + HandledErrorText());
    return nullptr;
  }
}
