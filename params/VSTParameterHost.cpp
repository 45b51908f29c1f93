#include "params/VSTParameterHost.h"

#include <algorithm>
#include <cmath>

#include "frame/PluginError.h"

// ---------------------------------------------------------------------------------------------
// TVSTParameter

TVSTParameter::TVSTParameter(TVSTParameters* collection) : FCollection(collection) {}

int32_t TVSTParameter::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TVSTParameter::SetName(const std::string& name) { FName = name; }

float TVSTParameter::NormalizedOf(int32_t value) const {
  if (FMinValue == FMaxValue) return 0.0f;
  return static_cast<float>(static_cast<double>(static_cast<int64_t>(value) - FMinValue) /
                            static_cast<double>(static_cast<int64_t>(FMaxValue) - FMinValue));
}

void TVSTParameter::SetCurValue(int32_t value) {
  value = std::clamp(value, FMinValue, FMaxValue);
  if (value == FCurValue) return;
  FCurValue = value;
  FNormalizedValue = NormalizedOf(value);
  RecomputeRealValue();
  RecomputeStrValue();
  if (FChangeEventsEnabled && OnParamChange) OnParamChange(*this);
}

void TVSTParameter::SetMinValue(int32_t value) {
  value = std::min(value, FMaxValue);
  if (value == FMinValue) return;
  FMinValue = value;
  if (FCurValue < FMinValue) SetCurValue(FMinValue);
  if (FDefValue < FMinValue) FDefValue = FMinValue;
}

void TVSTParameter::SetMaxValue(int32_t value) {
  value = std::max(value, FMinValue);
  if (value == FMaxValue) return;
  FMaxValue = value;
  if (FCurValue > FMaxValue) SetCurValue(FMaxValue);
  if (FDefValue > FMaxValue) FDefValue = FMaxValue;
}

void TVSTParameter::SetDefValue(int32_t value) { FDefValue = std::clamp(value, FMinValue, FMaxValue); }

void TVSTParameter::SetOnGetStrValue(TVSTParamOnGetStrValue handler) {
  FOnGetStrValue = std::move(handler);
  RecomputeStrValue();
}

void TVSTParameter::SetOnGetRealValue(TVSTParamOnGetRealValue handler) {
  FOnGetRealValue = std::move(handler);
  RecomputeRealValue();
  RecomputeStrValue();
}

void TVSTParameter::RecomputeRealValue() { FRealValue = FOnGetRealValue ? FOnGetRealValue(*this) : 0.0; }

void TVSTParameter::RecomputeStrValue() { FStrValue = FOnGetStrValue ? FOnGetStrValue(*this) : std::string(); }

void TVSTParameter::SetNormalizedValue(float value) {
  if (value > 1.0f) value = 1.0f;
  if (!(value >= 0.0f)) value = 0.0f;
  const double span = static_cast<double>(static_cast<int64_t>(FMaxValue) - FMinValue);
  SetCurValue(FMinValue + static_cast<int32_t>(std::nearbyint(span * static_cast<double>(value))));
}

double TVSTParameter::GetDefNormalizedValue() const {
  if (FMinValue == FMaxValue) return 0.0;
  return static_cast<double>(static_cast<int64_t>(FDefValue) - FMinValue) /
         static_cast<double>(static_cast<int64_t>(FMaxValue) - FMinValue);
}

void TVSTParameter::RequestNormalizedValue(float value) {
  TVSTParameterHost* host = FCollection ? FCollection->Owner() : nullptr;
  if (!host || !host->OnAutomate) return;
  if (!(value >= 0.0f)) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  if (value == FNormalizedValue) return;
  host->OnAutomate(*this, value);
}

// ---------------------------------------------------------------------------------------------
// TVSTParameters

TVSTParameter& TVSTParameters::Add() {
  FItems.push_back(std::make_unique<TVSTParameter>(this));
  return *FItems.back();
}

int32_t TVSTParameters::IndexOf(const TVSTParameter* param) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == param) return static_cast<int32_t>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TVSTParameterHost

TVSTParameterHost::TVSTParameterHost() = default;

void TVSTParameterHost::SetInChannelCount(int32_t count) { FInChannelCount = std::clamp(count, 1, 7); }

void TVSTParameterHost::SetOutChannelCount(int32_t count) { FOutChannelCount = std::clamp(count, 1, 7); }

void TVSTParameterHost::SetProgramCount(int32_t count) { FProgramCount = std::max(count, 2); }

void TVSTParameterHost::SetSamplingFrequency(int32_t rate) { FSamplingFrequency = rate; }

void TVSTParameterHost::SetBlockSize(int32_t size) { FBlockSize = size; }

void TVSTParameterHost::ActivateParameters() {
  for (int32_t i = 0; i < Parameters.Count(); ++i) {
    TVSTParameter& param = Parameters[i];
    param.SetChangeEventsEnabled(true);
    if (param.OnParamChange) param.OnParamChange(param);
  }
}

// ---------------------------------------------------------------------------------------------
// TVSTEffect

TVSTEffect::~TVSTEffect() {
  if (FIsCreated) FireDestroy();
  FVSTParamHost = nullptr;
}

void TVSTEffect::FireCreate() {
  FIsCreated = true;
  if (OnCreate) OnCreate(this);
}

void TVSTEffect::FireDestroy() {
  FIsCreated = false;
  if (OnDestroy) OnDestroy(this);
}

void TVSTEffect::SetVSTParamHost(TVSTParameterHost* host) {
  if (host == FVSTParamHost) return;
  FVSTParamHost = nullptr;
  if (!host) return;
  FVSTParamHost = host;
  if (!FIsLoaded) return;
  if (FIsCreated) FireDestroy();
  FireCreate();
}

void TVSTEffect::Loaded() {
  FIsLoaded = true;
  if (OnCreate && FVSTParamHost) FireCreate();
}

void TVSTEffect::DoProcessM2M(PVSTEffectOnProcessRecord record) {
  if (OnProcessM2M && FVSTParamHost) OnProcessM2M(*this, record);
}

void TVSTEffect::DoProcessS2S(PVSTEffectOnProcessRecord record) {
  if (OnProcessS2S && FVSTParamHost) OnProcessS2S(*this, record);
}

void TVSTEffect::DoProcessS2Sm(PVSTEffectOnProcessRecord record) {
  if (OnProcessS2Sm && FVSTParamHost) OnProcessS2Sm(*this, record);
}

void TVSTEffect::DoClear() {
  if (OnClear && FVSTParamHost) OnClear(this);
}

std::unique_ptr<TEditorForm> TVSTEffect::DoCreateEditor(TSysWindow sysWindow) {
  if (OnCreateEditor && FVSTParamHost) return OnCreateEditor(sysWindow);
  return nullptr;
}

int32_t TVSTEffect::GetDelay() { return OnDelayGet ? OnDelayGet() : 0; }
