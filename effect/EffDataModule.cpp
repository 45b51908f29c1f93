#include "effect/EffDataModule.h"

TEffectDataModule::TEffectDataModule() = default;

TEffectDataModule::~TEffectDataModule() = default;

std::unique_ptr<TLibraryDataModule> CreateLibraryDataModule() { return std::make_unique<TEffectDataModule>(); }
