// The parameter model: one parameter (TVSTParameter), the ordered collection (TVSTParameters),
// the component holding the collection and the plug-in-wide settings (TVSTParameterHost), and
// the processing events component (TVSTEffect) that connects the frame to the effect's code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/EditorForm.h"

class TVSTParameter;
class TVSTParameters;
class TVSTParameterHost;
class TVSTEffect;

using TVSTParamOnGetStrValue = std::function<std::string(TVSTParameter& param)>;
using TVSTParamOnGetRealValue = std::function<double(TVSTParameter& param)>;
using TVSTOnParamChange = std::function<void(TVSTParameter& param)>;
using TVSTOnAutomate = std::function<void(TVSTParameter& param, float value)>;
using TVSTOnGetChunk = std::function<void(void* data)>;
using TVSTOnSetChunk = std::function<void(const void* data)>;
using TVSTOnGetChunkSize = std::function<int32_t()>;
using TVSTOnGetDefaultBank = std::function<const void*()>;
using TNotifyEvent = std::function<void(void* sender)>;

// One automatable parameter. Its value is the integer CurValue; the normalised value, the real
// value and the display text are derived from it when it changes and then read from storage.
class TVSTParameter {
 public:
  explicit TVSTParameter(TVSTParameters* collection);

  int32_t Index() const;
  const std::string& Name() const { return FName; }
  const std::string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::string& label) { FDisplayLabel = label; }
  int32_t MinValue() const { return FMinValue; }
  int32_t MaxValue() const { return FMaxValue; }
  int32_t CurValue() const { return FCurValue; }
  int32_t DefValue() const { return FDefValue; }
  float NormalizedValue() const { return FNormalizedValue; }
  const std::string& StrValue() const { return FStrValue; }
  double RealValue() const { return FRealValue; }
  int32_t Tag = 0;
  bool IsPackaged = false;
  TVSTOnParamChange OnParamChange;

  void SetName(const std::string& name);
  void SetCurValue(int32_t value);
  void SetMinValue(int32_t value);
  void SetMaxValue(int32_t value);
  void SetDefValue(int32_t value);
  void SetOnGetStrValue(TVSTParamOnGetStrValue handler);
  void SetOnGetRealValue(TVSTParamOnGetRealValue handler);
  void SetChangeEventsEnabled(bool enabled) { FChangeEventsEnabled = enabled; }
  bool ChangeEventsEnabled() const { return FChangeEventsEnabled; }

  // The host's way in: clamps to 0..1 (NaN to 0) and sets the nearest integer.
  void SetNormalizedValue(float value);
  double GetDefNormalizedValue() const;
  // The program store's way in: asks the plug-in object to set and report the value.
  void RequestNormalizedValue(float value);

 private:
  float NormalizedOf(int32_t value) const;
  void RecomputeRealValue();
  void RecomputeStrValue();

  TVSTParameters* FCollection;
  std::string FName;
  std::string FDisplayLabel;
  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
  int32_t FCurValue = 0;
  int32_t FDefValue = 0;
  float FNormalizedValue = 0.0f;
  std::string FStrValue;
  double FRealValue = 0.0;
  TVSTParamOnGetStrValue FOnGetStrValue;
  TVSTParamOnGetRealValue FOnGetRealValue;
  bool FChangeEventsEnabled = false;
};

// The ordered collection of parameters; a parameter's position is the host's parameter index.
class TVSTParameters {
 public:
  explicit TVSTParameters(TVSTParameterHost* owner) : FOwner(owner) {}
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TVSTParameter& operator[](int32_t index) { return *FItems[static_cast<size_t>(index)]; }
  const TVSTParameter& operator[](int32_t index) const { return *FItems[static_cast<size_t>(index)]; }
  bool IsValidIndex(int32_t index) const { return index >= 0 && index < Count(); }
  TVSTParameter& Add();
  int32_t IndexOf(const TVSTParameter* param) const;
  TVSTParameterHost* Owner() const { return FOwner; }

 private:
  TVSTParameterHost* FOwner;
  std::vector<std::unique_ptr<TVSTParameter>> FItems;
};

// The component that owns the parameters and the plug-in-wide settings the frame reads.
class TVSTParameterHost {
 public:
  TVSTParameterHost();
  TVSTParameterHost(const TVSTParameterHost&) = delete;
  TVSTParameterHost& operator=(const TVSTParameterHost&) = delete;

  TVSTParameters Parameters{this};

  bool CanMono = true;
  bool CanProcessReplacing = true;
  std::string UniqueId = "FX99";
  int32_t EditorWidth = 100;
  int32_t EditorHeight = 100;
  std::string DefaultProgramName = "Default";
  bool ProgramsAreChunks = false;
  int32_t ChunkParameterCount = 0;

  TVSTOnAutomate OnAutomate;
  TVSTOnGetChunk OnGetChunk;
  TVSTOnGetChunk OnGetDefaultChunk;
  TVSTOnSetChunk OnSetChunk;
  TVSTOnGetChunkSize OnGetChunkSize;
  TVSTOnGetDefaultBank OnGetDefaultBank;
  std::function<void()> OnCopy;
  std::function<void()> OnExchange;
  std::function<void()> OnReset;

  int32_t InChannelCount() const { return FInChannelCount; }
  int32_t OutChannelCount() const { return FOutChannelCount; }
  void SetInChannelCount(int32_t count);
  void SetOutChannelCount(int32_t count);
  int32_t ProgramCount() const { return FProgramCount; }
  void SetProgramCount(int32_t count);
  int32_t SamplingFrequency() const { return FSamplingFrequency; }
  void SetSamplingFrequency(int32_t rate);
  int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(int32_t size);

  // Enables every parameter's change events and fires each one once, in index order.
  void ActivateParameters();

 private:
  int32_t FInChannelCount = 2;
  int32_t FOutChannelCount = 2;
  int32_t FProgramCount = 1;
  int32_t FSamplingFrequency = 44100;
  int32_t FBlockSize = 1024;
};

// Channel pointers, frame count and replacing flag of one processing call.
struct TVSTEffectOnProcessRecord {
  float* Inputs[8];
  float* Outputs[8];
  int32_t SampleFrames;
  int32_t Replacing;  // -1 for processReplacing, 0 for the accumulating process
};
using PVSTEffectOnProcessRecord = TVSTEffectOnProcessRecord*;

using TVSTEffectOnProcess = std::function<void(TVSTEffect& effect, PVSTEffectOnProcessRecord record)>;
using TVSTEffectOnCreateEditor = std::function<std::unique_ptr<TEditorForm>(TSysWindow sysWindow)>;
using TVSTOnDelayGet = std::function<int32_t()>;

// The processing events component: the frame asks it to process, clear, report latency and
// create the editor window; it fires the data module's handlers.
class TVSTEffect {
 public:
  TVSTEffect() = default;
  ~TVSTEffect();
  TVSTEffect(const TVSTEffect&) = delete;
  TVSTEffect& operator=(const TVSTEffect&) = delete;

  TVSTEffectOnProcess OnProcessM2M;
  TVSTEffectOnProcess OnProcessS2S;
  TVSTEffectOnProcess OnProcessS2Sm;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnNewSamplingFrequency;
  TNotifyEvent OnNewBlockSize;
  TNotifyEvent OnClear;
  TVSTEffectOnCreateEditor OnCreateEditor;
  TVSTOnDelayGet OnDelayGet;
  TNotifyEvent OnEditorClosed;
  bool HasEditor = false;

  TVSTParameterHost* VSTParamHost() const { return FVSTParamHost; }
  void SetVSTParamHost(TVSTParameterHost* host);
  // Called once the stored design has been loaded: builds the processing state.
  void Loaded();
  bool IsLoaded() const { return FIsLoaded; }
  bool IsCreated() const { return FIsCreated; }

  // Audio thread.
  void DoProcessM2M(PVSTEffectOnProcessRecord record);
  void DoProcessS2S(PVSTEffectOnProcessRecord record);
  void DoProcessS2Sm(PVSTEffectOnProcessRecord record);
  // UI thread.
  void DoClear();
  std::unique_ptr<TEditorForm> DoCreateEditor(TSysWindow sysWindow);
  int32_t GetDelay();

 private:
  void FireCreate();
  void FireDestroy();

  TVSTParameterHost* FVSTParamHost = nullptr;
  bool FIsLoaded = false;
  bool FIsCreated = false;
};
