/*
 * Holds the built-in model table and the two steps that turn a model number into engine settings:
 * the number is first clamped, so any integer picks some row of ModelTable, then
 * ApplySaturationModel walks that row under the engine's write lock and hands each named entry's
 * value to SetParam. Rows are fixed arrays of kModelSettingCount entries. The entries left out of
 * a row's initializer are zero-initialized, so their names are empty and the loop skips them.
 * SettingName bounds every read of a name by the array length rather than relying on a terminator.
 */
#include "dsp/SaturationModels.h"

#include <algorithm>

#include "dsp/Ardentwerker.h"

// Each value is the exact 32-bit float of the model; the literals are the shortest decimals
// that give it.
const TSaturationModel ModelTable[ModelCount] = {
    {{// model 0
      {"Bias Mix", 0.2053525f},
      {"Bias Mix 2", 0.0102329f},
      {"Buffer Gain", -0.0288f},
      {"Const Bias", 0.9749897f},
      {"Const Bias Polarity", 1.0f},
      {"Curvature", 112201.84f},
      {"Curve Mix", 1.5443652f},
      {"Make-Up Gain", -9.9264f},
      {"RMS Time", 0.0186f},
      {"Shift", 749.4109f}}},
    {{// model 1
      {"Bias Mix", 0.2859236f},
      {"Bias Mix 2", 0.0166917f},
      {"Buffer Gain", -0.0288f},
      {"Const Bias", 0.0354813f},
      {"Const Bias Polarity", 1.0f},
      {"Curvature", 112201.84f},
      {"Curve Mix", 3.558361f},
      {"Make-Up Gain", -6.8304f},
      {"RMS Time", 0.1016f},
      {"Shift", 1116.8633f}}},
    {{// model 2
      {"Bias Mix", 0.3527768f},
      {"Bias Mix 2", 0.0172783f},
      {"Buffer Gain", -0.0912f},
      {"Const Bias", 0.5345644f},
      {"Const Bias Polarity", 1.0f},
      {"Curvature", 112201.84f},
      {"Curve Mix", 0.4745151f},
      {"Make-Up Gain", -9.2256f},
      {"RMS Time", 0.15996f},
      {"Shift", 1451.3093f}}},
    {{// model 3
      {"Bias Mix", 0.4453998f},
      {"Bias Mix 2", 0.0103217f},
      {"Buffer Gain", -0.1008f},
      {"Const Bias", 0.5432503f},
      {"Const Bias Polarity", 1.0f},
      {"Curvature", 49203.953f},
      {"Curve Mix", 0.3099203f},
      {"Make-Up Gain", -7.8336f},
      {"RMS Time", 0.1774f},
      {"Shift", 1193.4384f}}},
    {{// model 4
      {"Bias Mix", 0.3180534f},
      {"Bias Mix 2", 0.0176299f},
      {"Buffer Gain", -0.0144f},
      {"Const Bias", 0.5888436f},
      {"Const Bias Polarity", -1.0f},
      {"Curvature", 102920.055f},
      {"Curve Mix", 4.7451506f},
      {"Make-Up Gain", -6.2016f},
      {"RMS Time", 0.199f},
      {"Shift", 1259.8534f}}},
    {{// model 5
      {"Bias Mix", 6e-07f},
      {"Bias Mix 2", 0.0165482f},
      {"Buffer Gain", -0.0096f},
      {"Const Bias", 0.691831f},
      {"Const Bias Polarity", -1.0f},
      {"Curvature", 14962.356f},
      {"Curve Mix", 0.2041738f},
      {"Make-Up Gain", -6.0432f},
      {"RMS Time", 0.1324f},
      {"Shift", 1590.7429f}}},
    {{// model 6
      {"Bias Mix", 0.541689f},
      {"Bias Mix 2", 0.0122321f},
      {"Buffer Gain", -0.0288f},
      {"Const Bias", 1e-05f},
      {"Const Bias Polarity", -1.0f},
      {"Curvature", 112201.84f},
      {"Curve Mix", 2.3713737f},
      {"Make-Up Gain", -6.8352f},
      {"RMS Time", 0.0346f},
      {"Shift", 1184.2407f}}},
    {{// model 7
      {"Bias Mix", 6e-07f},
      {"Bias Mix 2", 0.0151792f},
      {"Buffer Gain", 0.0f},
      {"Const Bias", 0.724436f},
      {"Const Bias Polarity", -1.0f},
      {"Curvature", 112201.84f},
      {"Curve Mix", 4.7315125f},
      {"Make-Up Gain", -6.1152f},
      {"RMS Time", 0.079f},
      {"Shift", 1005.5415f}}},
    {{// model 8
      {"Bias Mix", 6e-07f},
      {"Bias Mix 2", 0.0165482f},
      {"Buffer Gain", 0.0f},
      {"Const Bias", 0.4255984f},
      {"Const Bias Polarity", -1.0f},
      {"Curvature", 112201.84f},
      {"Curve Mix", 5.339493f},
      {"Make-Up Gain", -6.1008f},
      {"RMS Time", 0.0298f},
      {"Shift", 1182.9326f}}},
};

// Clamping before indexing kNames means an index of -3 gives model 0's name and any index of
// ModelCount or more gives the last model's name, matching the row ApplySaturationModel would use.
std::string ModelName(int32_t modelIndex) { return SaturationModelNames::kNames[ClampModelIndex(modelIndex)]; }

std::string SettingName(const TModelSetting& setting) {
  // std::find stops at the first zero or at the array end, whichever comes first. "Bias Mix"
  // yields 8 characters, and a name filling all 25 characters is read without going past the
  // array.
  return std::string(setting.Name, std::find(setting.Name, setting.Name + kModelSettingNameLength, '\0'));
}

int32_t ClampModelIndex(int32_t modelIndex) {
  // The negative case is tested first, so for these two checks only the upper bound is ever
  // compared against ModelCount.
  if (modelIndex < 0) return 0;
  if (modelIndex >= ModelCount) return ModelCount - 1;
  return modelIndex;
}

void ApplySaturationModel(TArdentwerker& engine, int32_t modelIndex) {
  // The same clamp as ModelName, so the row applied and the name shown always agree.
  const TSaturationModel& model = ModelTable[ClampModelIndex(modelIndex)];
  // The guard is taken once, before the loop, and held until the function returns, so no setting
  // of the model is seen apart from the others.
  TWriteGuard guard(engine.ParamLock());
  // Visits all kModelSettingCount entries in table order, which is the alphabetical order of their
  // names.
  for (const TModelSetting& setting : model.Settings) {
    // The empty-name test skips the zero-filled trailing entries.
    if (setting.Name[0] != '\0') engine.SetParam(SettingName(setting), 0, setting.Value);
  }
}
