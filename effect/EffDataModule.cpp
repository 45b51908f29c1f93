#include "effect/EffDataModule.h"

TEffectDataModule::TEffectDataModule() = default;

TEffectDataModule::~TEffectDataModule() = default;
