// The built-in saturation models: fixed values for the ten engine settings that are not user
// parameters. A model is applied by name through the engine's registry, under its write lock,
// so the audio thread takes the whole model as one change.
#pragma once

#include <cstdint>
#include <string>

#include "common/SaturationModelNames.h"

class TArdentwerker;

constexpr int32_t kModelSettingNameLength = 25;
constexpr int32_t kModelSettingCount = 14;

// A setting name, zero-padded (an empty name marks an unused entry), and its value.
struct TModelSetting {
  char Name[kModelSettingNameLength];
  float Value;
};

// Row i of the table is model i, named SaturationModelNames::kNames[i].
struct TSaturationModel {
  TModelSetting Settings[kModelSettingCount];
};

constexpr int32_t ModelCount = SaturationModelNames::kCount;
// In model-number order. Each model's used entries come first, in the alphabetical order of
// their names.
extern const TSaturationModel ModelTable[ModelCount];

// The clamped index's name. Setting names are read up to the first zero character (a
// full-length name has none).
std::string ModelName(int32_t modelIndex);
std::string SettingName(const TModelSetting& setting);

// Below 0 gives 0, ModelCount or more gives the last model.
int32_t ClampModelIndex(int32_t modelIndex);

// Parameter thread; may wait for the engine's lock. Sends the model's settings to the engine
// by name under the engine's write lock (released also when a setter fails).
void ApplySaturationModel(TArdentwerker& engine, int32_t modelIndex);
