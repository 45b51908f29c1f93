// The two factories the frame calls (params/VSTDataModule.h): one instance's data module, the
// library's skin data module.
#include <memory>

#include "effect/EffDataModule.h"
#include "effect/EffParams.h"

std::unique_ptr<TVSTDataModule> CreateInstanceDataModule() { return std::make_unique<TEffParameters>(); }

std::unique_ptr<TLibraryDataModule> CreateLibraryDataModule() { return std::make_unique<TEffectDataModule>(); }
