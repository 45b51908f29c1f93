// The parameter model: one parameter (TVSTParameter), the ordered collection (TVSTParameters),
// the component holding the collection and the plug-in-wide settings (TVSTParameterHost), and
// the processing events component (TVSTEffect) that connects the frame to the effect's code.
//
// Threads: values change on whatever thread the host or the editor uses (automation may come
// from the audio thread); the fields read across threads are atomics or a sequence-locked
// text, so readers never see a torn value and writers never wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/EditorForm.h"
#include "common/GraphicNotifyHost.h"
#include "params/ParamText.h"

class TVSTParameter;
class TVSTParameters;
class TVSTParameterHost;
class TVSTEffect;

using TVSTOnGetChunk = std::function<void(void* data)>;
using TVSTOnSetChunk = std::function<void(const void* data)>;
using TVSTOnGetChunkSize = std::function<int32_t()>;
using TVSTOnGetDefaultBank = std::function<const void*()>;
using TNotifyEvent = std::function<void(void* sender)>;

// What gives the parameters of a host their meaning (the data module): the real value and the
// display text of a parameter's integer, and what a change does (sets the engine). Called on the
// thread of the change, which may be the audio thread: no allocation, no wait.
class TParameterLaws {
 public:
  virtual double RealValue(TVSTParameter& param) = 0;
  virtual TParamText Text(TVSTParameter& param) = 0;
  virtual void Changed(TVSTParameter& param) = 0;

 protected:
  ~TParameterLaws() = default;
};

// What the plug-in does with the editor's and the program loads' requests (the plug-in core):
// sets a value and reports it to the host, and passes the user's gestures on.
class TParameterEdits {
 public:
  virtual void Automate(TVSTParameter& param, float value) = 0;
  virtual void BeginEdit(TVSTParameter& param) = 0;
  virtual void EndEdit(TVSTParameter& param) = 0;

 protected:
  ~TParameterEdits() = default;
};

// A text written by one thread at a time and read by any, without locks: readers retry while
// a write is under way.
class TSharedParamText {
 public:
  void Store(const TParamText& text);
  TParamText Load() const;

 private:
  std::atomic<uint32_t> FSequence{0};  // odd while a write is under way
  std::atomic<char> FChars[TParamText::Capacity] = {};
};

// One automatable parameter. Its value is the integer CurValue; the normalised value, the real
// value and the display text are derived from it when it changes and then read from storage.
class TVSTParameter {
 public:
  // index: its place in the collection, which never changes (parameters are only appended).
  TVSTParameter(TVSTParameters* collection, int32_t id, int32_t index);
  ~TVSTParameter();
  TVSTParameter(const TVSTParameter&) = delete;
  TVSTParameter& operator=(const TVSTParameter&) = delete;

  // Position in the collection: the host's parameter index. Stored, since every value change
  // (often on the audio thread) reports it.
  int32_t Index() const { return FIndex; }
  TVSTParameters* Collection() const { return FCollection; }
  TGraphicNotifyHost& NotifyHost() { return FNotifyHost; }

  const std::string& Name() const { return FName; }
  // Raises EPluginError for a name another parameter of the collection has (any case).
  void SetName(const std::string& name);
  const std::string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::string& label) { FDisplayLabel = label; }

  int32_t MinValue() const { return FMinValue.load(std::memory_order_relaxed); }
  int32_t MaxValue() const { return FMaxValue.load(std::memory_order_relaxed); }
  int32_t CurValue() const { return FCurValue.load(std::memory_order_acquire); }
  int32_t DefValue() const { return FDefValue.load(std::memory_order_relaxed); }
  float NormalizedValue() const { return FNormalizedValue.load(std::memory_order_acquire); }
  double RealValue() const { return FRealValue.load(std::memory_order_acquire); }
  TParamText StrValue() const { return FStrValue.Load(); }

  void SetMinValue(int32_t value);
  void SetMaxValue(int32_t value);
  void SetCurValue(int32_t value);
  void SetDefValue(int32_t value);
  // The host's laws changed: the real value and text are computed again.
  void Recompute();

  int32_t Tag = 0;
  // Whether a change reaches the laws' Changed (off until the host activates its parameters).
  bool ChangeEventsEnabled() const { return FChangeEventsEnabled.load(std::memory_order_acquire); }
  void SetChangeEventsEnabled(bool enabled) { FChangeEventsEnabled.store(enabled, std::memory_order_release); }

  // The host's way in: above 1 gives 1, not at least 0 (NaN included) gives 0; then the
  // nearest integer of the range (ties to even).
  void SetNormalizedValue(float value);
  double GetDefNormalizedValue() const;
  // The editor's way in: asks the plug-in (the host's edits) to set and report the value.
  void RequestValue(int32_t value);
  // The program store's way in: the same for a normalised value.
  void RequestNormalizedValue(float value);

  // The user's gestures on this parameter in the editor (a drag, a wheel burst, a button's
  // load), so that hosts can record touch automation and undo each as one step. Gestures may
  // overlap (a wheel burst still open when Xchg loads): the host hears the begin when the
  // first opens and the end when the last closes. An end without a begin is ignored.
  // Window's thread.
  void BeginEdit();
  void EndEdit();
  bool Editing() const { return FOpenEdits > 0; }
  // A change in one go (a double-click): a gesture around RequestValue.
  void EditValue(int32_t value);

 private:
  float NormalizedOf(int32_t value) const;
  int32_t ValueOfNormalized(float value) const;
  void ApplyCurValue(int32_t value);
  void RecomputeRealValue();
  void RecomputeStrValue();
  TVSTParameterHost* OwningHost() const;
  TParameterLaws* Laws() const;
  TParameterEdits* Edits() const;

  TVSTParameters* FCollection;
  const int32_t FIndex;
  TGraphicNotifyHost FNotifyHost{this};
  std::string FName;
  std::string FDisplayLabel;
  std::atomic<int32_t> FMinValue{0};
  std::atomic<int32_t> FMaxValue{0};
  std::atomic<int32_t> FCurValue{0};
  std::atomic<int32_t> FDefValue{0};
  std::atomic<float> FNormalizedValue{0.0f};
  TSharedParamText FStrValue;
  std::atomic<double> FRealValue{0.0};
  std::atomic<bool> FChangeEventsEnabled{false};
  static constexpr int64_t kNoPendingValue = INT64_MIN;
  std::atomic<int64_t> FPendingValue{kNoPendingValue};  // a value waiting for the writer at work
  std::atomic<bool> FWriting{false};                     // a thread is applying values
  int32_t FOpenEdits = 0;                                // the editor's gestures under way
};

// One control's gesture on one parameter: Begin opens it (ending the one it held on another
// parameter), End closes it once, and going ends it, so every begin gets its end.
class TVSTEditGesture {
 public:
  TVSTEditGesture() = default;
  ~TVSTEditGesture() { End(); }
  TVSTEditGesture(const TVSTEditGesture&) = delete;
  TVSTEditGesture& operator=(const TVSTEditGesture&) = delete;

  void Begin(TVSTParameter& param);
  void End();
  // The parameter of the open gesture, or null.
  TVSTParameter* Param() const { return FParam; }

 private:
  TVSTParameter* FParam = nullptr;
};

// The ordered collection of parameters; a parameter's position is the host's parameter index.
class TVSTParameters {
 public:
  explicit TVSTParameters(TVSTParameterHost* owner) : FOwner(owner) {}
  ~TVSTParameters();
  TVSTParameters(const TVSTParameters&) = delete;
  TVSTParameters& operator=(const TVSTParameters&) = delete;

  static constexpr const char* ClassName = "TVSTParameters";

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TVSTParameter& operator[](int32_t index) { return *FItems[static_cast<size_t>(index)]; }
  const TVSTParameter& operator[](int32_t index) const { return *FItems[static_cast<size_t>(index)]; }
  bool IsValidIndex(int32_t index) const { return index >= 0 && index < Count(); }
  // Appends a parameter named "param" + (running item id + 1).
  TVSTParameter& Add();
  // Index of the first parameter with that name without regard to case, or -1.
  int32_t IndexOfName(const std::string& name) const;
  TVSTParameter* ParamByName(const std::string& name);
  TVSTParameterHost* Owner() const { return FOwner; }

 private:
  TVSTParameterHost* FOwner;
  std::vector<std::unique_ptr<TVSTParameter>> FItems;
  int32_t FNextId = 0;
};

// The component that owns the parameters and the plug-in-wide settings the frame reads.
class TVSTParameterHost {
 public:
  TVSTParameterHost();
  ~TVSTParameterHost();
  TVSTParameterHost(const TVSTParameterHost&) = delete;
  TVSTParameterHost& operator=(const TVSTParameterHost&) = delete;

  TGraphicNotifyHost& NotifyHost() { return FNotifyHost; }
  TVSTParameters Parameters{this};

  bool CanMono = true;
  bool CanProcessReplacing = true;
  std::string UniqueId = "FX99";
  int32_t EditorWidth = 100;
  int32_t EditorHeight = 100;
  std::string DefaultProgramName = "Default";
  bool ProgramsAreChunks = false;
  int32_t ChunkParameterCount = 0;

  // The parameters' laws (the data module, set before the parameters are used) and the
  // plug-in's handling of requests and gestures (the core, while it lives). Null: a parameter
  // has real value 0 and an empty text, and requests are dropped.
  TParameterLaws* Laws() const { return FLaws.load(std::memory_order_acquire); }
  void SetLaws(TParameterLaws* laws);
  TParameterEdits* Edits() const { return FEdits.load(std::memory_order_acquire); }
  void SetEdits(TParameterEdits* edits) { FEdits.store(edits, std::memory_order_release); }
  TVSTOnGetChunk OnGetChunk;
  TVSTOnGetChunk OnGetDefaultChunk;
  TVSTOnSetChunk OnSetChunk;
  TVSTOnGetChunkSize OnGetChunkSize;
  TVSTOnGetDefaultBank OnGetDefaultBank;
  std::function<void()> OnCopy;
  std::function<void()> OnExchange;
  std::function<void()> OnReset;

  int32_t InChannelCount() const { return FInChannelCount.load(std::memory_order_relaxed); }
  int32_t OutChannelCount() const { return FOutChannelCount.load(std::memory_order_relaxed); }
  // Clamped to 1..7.
  void SetInChannelCount(int32_t count);
  void SetOutChannelCount(int32_t count);
  int32_t ProgramCount() const { return FProgramCount; }
  // At least 2: the last slot is the hidden spare.
  void SetProgramCount(int32_t count);
  int32_t SamplingFrequency() const { return FSamplingFrequency.load(std::memory_order_acquire); }
  // Notifies gneSamplingFrequencyChanged when the rate differs.
  void SetSamplingFrequency(int32_t rate);
  int32_t BlockSize() const { return FBlockSize.load(std::memory_order_acquire); }
  // Notifies gneBlockSizeChanged when the size differs.
  void SetBlockSize(int32_t size);

  // Enables every parameter's change events and fires each one once, in index order.
  void ActivateParameters();
  // Ends every gesture still open, so the host is left with none when the editor goes.
  void EndOpenEdits();

 private:
  // Declared after Parameters, so it is destroyed first: listeners hear gneDisposing from the
  // host before the parameters go.
  TGraphicNotifyHost FNotifyHost{this};
  std::atomic<TParameterLaws*> FLaws{nullptr};
  std::atomic<TParameterEdits*> FEdits{nullptr};
  std::atomic<int32_t> FInChannelCount{2};
  std::atomic<int32_t> FOutChannelCount{2};
  int32_t FProgramCount = 1;
  std::atomic<int32_t> FSamplingFrequency{44100};
  std::atomic<int32_t> FBlockSize{1024};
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
// A vendor-specific call: answers what the frame returns to the host (0 for a call not taken).
using TVSTOnVendorCall = std::function<intptr_t(int32_t index, intptr_t value)>;

// The processing events component: the frame asks it to process, clear, report latency and
// create the editor window; it fires the data module's handlers. It also turns the parameter
// host's rate and block-size notifications into events.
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
  TVSTOnVendorCall OnVendorCall;
  bool HasEditor = false;

  TVSTParameterHost* VSTParamHost() const { return FVSTParamHost.load(std::memory_order_acquire); }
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
  intptr_t DoVendorCall(int32_t index, intptr_t value);

 private:
  void HostNotification(TGraphicNotifyEventType ev);
  void Fire(const TNotifyEvent& event);

  std::atomic<TVSTParameterHost*> FVSTParamHost{nullptr};
  bool FIsLoaded = false;
  bool FIsCreated = false;
};
