// TEffectDataModule: the library-wide data shared read-only by every effect instance and its
// editor (the skin pictures). Created when the library is loaded, released when it is unloaded.
#pragma once

#include "params/VSTDataModule.h"

class TEffectDataModule : public TLibraryDataModule {
 public:
  TEffectDataModule();
  ~TEffectDataModule() override;
  TEffectDataModule(const TEffectDataModule&) = delete;
  TEffectDataModule& operator=(const TEffectDataModule&) = delete;
};
