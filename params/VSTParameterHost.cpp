/*
 * Implements parameters, their collection, the host that owns them and the effect wrapper that
 * follows a host. A parameter clamps each value to its range, recomputes its real value and text
 * through the host's laws, and broadcasts changes on its hub. RequestValue leaves the value alone
 * and hands it to the host's edits as automation instead. TSharedParamText lets any thread read a
 * text without a lock by retrying around writes. TVSTEffect passes on its events only while it has
 * a host, and forgets that host when the host's hub announces gneDisposing.
 */
#include "params/VSTParameterHost.h"

#include <algorithm>
#include <cmath>

#include "common/Locale.h"
#include "common/PluginError.h"

// ---------------------------------------------------------------------------------------------
// TSharedParamText

void TSharedParamText::Store(const TParamText& text) {
  // Writers take turns by moving the sequence from even to odd.
  uint32_t sequence = FSequence.load(std::memory_order_relaxed);
  // An odd sequence means another writer is at work, so this one spins until it moves an even
  // value to odd itself: 4 becomes 5 here, and the finished write publishes 6.
  for (;;) {
    if ((sequence & 1u) == 0 &&
        FSequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire, std::memory_order_relaxed))
      break;
    sequence = FSequence.load(std::memory_order_relaxed);
  }
  // The fence keeps the character stores after the claim, so a reader that copies any new
  // character finds the sequence changed when it checks again.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < TParamText::Capacity; ++i) FChars[i].store(text.Chars[i], std::memory_order_relaxed);
  FSequence.store(sequence + 2, std::memory_order_release);
}

TParamText TSharedParamText::Load() const {
  TParamText text;
  for (;;) {
    const uint32_t before = FSequence.load(std::memory_order_acquire);
    // An odd sequence is a write in progress, and the copy would be torn, so the read starts over.
    if (before & 1u) continue;
    for (size_t i = 0; i < TParamText::Capacity; ++i) text.Chars[i] = FChars[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // An unchanged even sequence means no write overlapped the copy; otherwise the text is copied
    // again.
    if (FSequence.load(std::memory_order_relaxed) == before) break;
  }
  text.Chars[TParamText::Capacity - 1] = '\0';
  return text;
}

// ---------------------------------------------------------------------------------------------
// TVSTParameter

TVSTParameter::TVSTParameter(TVSTParameters* collection, int32_t id, int32_t index)
    : FCollection(collection), FIndex(index), FName("param" + std::to_string(id + 1)) {}

TVSTParameter::~TVSTParameter() = default;

// A change only in letter case skips the duplicate check, which would find this parameter itself,
// and sends no event; an empty name is never checked against the others.
void TVSTParameter::SetName(const std::string& name) {
  const bool same = SameTextIgnoringCase(name, FName);
  if (!name.empty() && !same && FCollection && FCollection->IndexOfName(name) >= 0)
    throw EPluginError("Duplicate parameter name '" + name + "' in " + TVSTParameters::ClassName);
  FName = name;
  if (!same) FNotifyHost.Notify(gneParamNameChanged, 0);
}

// Taken in 64 bits so that max minus min cannot overflow. With range 0..10 the value 5 gives 0.5,
// and an empty range gives 0 instead of dividing by zero.
float TVSTParameter::NormalizedOf(int32_t value) const {
  const int64_t minValue = MinValue();
  const int64_t maxValue = MaxValue();
  if (minValue == maxValue) return 0.0f;
  return static_cast<float>(static_cast<double>(value - minValue) / static_cast<double>(maxValue - minValue));
}

// Threads that write one parameter at once (host automation, the host's own slider, the editor)
// never wait for each other: a writer that finds another at work leaves its value in
// FPendingValue, and the thread at work applies it before it leaves. The value written last is
// applied last, whole (integer, normalised and real value, text, events), so the parameter and
// the engine end on it.
void TVSTParameter::SetCurValue(int32_t value) {
  // Clamped before it is left, so whichever writer applies it gets a value in range.
  FPendingValue.store(std::clamp(value, MinValue(), MaxValue()), std::memory_order_release);
  // Only the thread that moves FWriting from false to true applies values; one that finds it
  // already true returns at once, its value left for that thread.
  while (!FWriting.exchange(true, std::memory_order_acquire)) {
    // Each exchange takes the value left last and empties the slot, so values overwritten in
    // between are never applied.
    for (int64_t pending; (pending = FPendingValue.exchange(kNoPendingValue, std::memory_order_acq_rel)) !=
                          kNoPendingValue;)
      ApplyCurValue(static_cast<int32_t>(pending));
    // Released before the check, so a writer arriving now either takes over itself or leaves a
    // value the check sees, and this thread then loops to claim the slot again.
    FWriting.store(false, std::memory_order_release);
    // A value left while we were finishing would otherwise wait for the next writer.
    if (FPendingValue.load(std::memory_order_acquire) == kNoPendingValue) return;
  }
}

void TVSTParameter::ApplyCurValue(int32_t value) {
  // An unchanged value sends no events. The normalised value, real value and text are all updated
  // before the laws and the listeners hear of the change.
  if (value == CurValue()) return;
  FCurValue.store(value, std::memory_order_release);
  FNormalizedValue.store(NormalizedOf(value), std::memory_order_release);
  RecomputeRealValue();
  RecomputeStrValue();
  // The laws see the change only while change events are enabled, as ActivateParameters does for
  // every parameter.
  if (ChangeEventsEnabled())
    if (TParameterLaws* laws = Laws()) laws->Changed(*this);
  FNotifyHost.Notify(gneParamChanged, Index());
}

void TVSTParameter::SetMinValue(int32_t value) {
  // The minimum is capped at the maximum. With range 0..10 and current value 2, SetMinValue(5)
  // broadcasts the range change, then moves the current value to 5 through SetCurValue with its
  // own events; a default below 5 is raised without an event.
  value = std::min(value, MaxValue());
  if (value == MinValue()) return;
  FMinValue.store(value, std::memory_order_relaxed);
  FNotifyHost.Notify(gneParamRangeChanged, Index());
  if (CurValue() < value) SetCurValue(value);
  if (DefValue() < value) FDefValue.store(value, std::memory_order_relaxed);
}

void TVSTParameter::SetMaxValue(int32_t value) {
  // Mirrors SetMinValue: the maximum never drops below the minimum, and a current value above it
  // is lowered with its events.
  value = std::max(value, MinValue());
  if (value == MaxValue()) return;
  FMaxValue.store(value, std::memory_order_relaxed);
  FNotifyHost.Notify(gneParamRangeChanged, Index());
  if (CurValue() > value) SetCurValue(value);
  if (DefValue() > value) FDefValue.store(value, std::memory_order_relaxed);
}

void TVSTParameter::SetDefValue(int32_t value) {
  // Only clamped; a new default sends no event.
  FDefValue.store(std::clamp(value, MinValue(), MaxValue()), std::memory_order_relaxed);
}

void TVSTParameter::Recompute() {
  RecomputeRealValue();
  RecomputeStrValue();
}

void TVSTParameter::RecomputeRealValue() {
  TParameterLaws* laws = Laws();
  FRealValue.store(laws ? laws->RealValue(*this) : 0.0, std::memory_order_release);
}

void TVSTParameter::RecomputeStrValue() {
  TParameterLaws* laws = Laws();
  FStrValue.Store(laws ? laws->Text(*this) : TParamText());
}

int32_t TVSTParameter::ValueOfNormalized(float value) const {
  if (value > 1.0f) value = 1.0f;
  // The negated test also turns NaN into 0. With range -10..10, 0.25 gives span 20, 5 steps, and
  // so -5.
  if (!(value >= 0.0f)) value = 0.0f;
  // The span is taken in 64 bits, since the full int32 range would overflow.
  const double span = static_cast<double>(static_cast<int64_t>(MaxValue()) - MinValue());
  return MinValue() + static_cast<int32_t>(std::nearbyint(span * static_cast<double>(value)));
}

void TVSTParameter::SetNormalizedValue(float value) { SetCurValue(ValueOfNormalized(value)); }

double TVSTParameter::GetDefNormalizedValue() const {
  const int64_t minValue = MinValue();
  const int64_t maxValue = MaxValue();
  if (minValue == maxValue) return 0.0;
  return static_cast<double>(DefValue() - minValue) / static_cast<double>(maxValue - minValue);
}

TVSTParameterHost* TVSTParameter::OwningHost() const { return FCollection ? FCollection->Owner() : nullptr; }

TParameterLaws* TVSTParameter::Laws() const {
  TVSTParameterHost* host = OwningHost();
  return host ? host->Laws() : nullptr;
}

TParameterEdits* TVSTParameter::Edits() const {
  TVSTParameterHost* host = OwningHost();
  return host ? host->Edits() : nullptr;
}

// Changes nothing itself: when edits are present and the clamped value differs from the current
// one, the edits are asked to automate it, normalised.
void TVSTParameter::RequestValue(int32_t value) {
  TParameterEdits* edits = Edits();
  if (!edits) return;
  value = std::clamp(value, MinValue(), MaxValue());
  if (value == CurValue()) return;
  edits->Automate(*this, NormalizedOf(value));
}

// Compared in the parameter's own steps: a value between two steps (a chunk we did not write)
// reports the step it lands on, and only when that step differs from the current one.
void TVSTParameter::RequestNormalizedValue(float value) { RequestValue(ValueOfNormalized(value)); }

void TVSTParameter::BeginEdit() {
  // Edits nest: only the first BeginEdit reaches the edits, and only the EndEdit that closes the
  // last open one reports the end.
  if (FOpenEdits++ > 0) return;
  if (TParameterEdits* edits = Edits()) edits->BeginEdit(*this);
}

void TVSTParameter::EndEdit() {
  // An EndEdit with no edit open is ignored, so the count never goes below zero.
  if (FOpenEdits == 0 || --FOpenEdits > 0) return;
  if (TParameterEdits* edits = Edits()) edits->EndEdit(*this);
}

void TVSTParameter::EditValue(int32_t value) {
  TVSTEditGesture gesture;
  // The request is sent inside an edit opened through the gesture for this parameter.
  gesture.Begin(*this);
  RequestValue(value);
}

// ---------------------------------------------------------------------------------------------
// TVSTEditGesture

void TVSTEditGesture::Begin(TVSTParameter& param) {
  // Beginning the same parameter again keeps its open edit; a different parameter first ends the
  // previous one.
  if (&param == FParam) return;
  End();
  FParam = &param;
  param.BeginEdit();
}

void TVSTEditGesture::End() {
  TVSTParameter* param = FParam;
  // Cleared before EndEdit, so an End reached again from there finds nothing to close.
  FParam = nullptr;
  if (param) param->EndEdit();
}

// ---------------------------------------------------------------------------------------------
// TVSTParameters

TVSTParameters::~TVSTParameters() {
  // In index order, each parameter's hub announcing its end.
  for (auto& item : FItems) item.reset();
}

TVSTParameter& TVSTParameters::Add() {
  // The index is the count before the push, so it equals the parameter's position; the id only
  // shapes the default name, id 0 giving param1.
  FItems.push_back(std::make_unique<TVSTParameter>(this, FNextId++, Count()));
  return *FItems.back();
}

// Linear search, without regard to case, that skips empty slots; the first match wins, and -1
// means none.
int32_t TVSTParameters::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] && SameTextIgnoringCase(FItems[i]->Name(), name)) return static_cast<int32_t>(i);
  return -1;
}

TVSTParameter* TVSTParameters::ParamByName(const std::string& name) {
  const int32_t index = IndexOfName(name);
  return index >= 0 ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TVSTParameterHost

TVSTParameterHost::TVSTParameterHost() = default;

TVSTParameterHost::~TVSTParameterHost() = default;

void TVSTParameterHost::SetInChannelCount(int32_t count) {
  // Clamped to 1..7: 0 becomes 1 and 9 becomes 7.
  FInChannelCount.store(std::clamp(count, 1, 7), std::memory_order_relaxed);
}

void TVSTParameterHost::SetOutChannelCount(int32_t count) {
  FOutChannelCount.store(std::clamp(count, 1, 7), std::memory_order_relaxed);
}

void TVSTParameterHost::SetProgramCount(int32_t count) { FProgramCount = std::max(count, 2); }

void TVSTParameterHost::SetSamplingFrequency(int32_t rate) {
  // An unchanged rate sends no event; SetBlockSize keeps the same rule.
  if (rate == SamplingFrequency()) return;
  FSamplingFrequency.store(rate, std::memory_order_release);
  FNotifyHost.Notify(gneSamplingFrequencyChanged, 0);
}

void TVSTParameterHost::SetBlockSize(int32_t size) {
  if (size == BlockSize()) return;
  FBlockSize.store(size, std::memory_order_release);
  FNotifyHost.Notify(gneBlockSizeChanged, 0);
}

// Enables change events on each parameter and lets the laws, when set, take in each current value
// once.
void TVSTParameterHost::ActivateParameters() {
  for (int32_t i = 0; i < Parameters.Count(); ++i) {
    TVSTParameter& param = Parameters[i];
    param.SetChangeEventsEnabled(true);
    if (TParameterLaws* laws = Laws()) laws->Changed(param);
  }
}

void TVSTParameterHost::SetLaws(TParameterLaws* laws) {
  FLaws.store(laws, std::memory_order_release);
  // Every parameter's real value and text are rebuilt from the new laws; with none they become 0
  // and an empty text.
  for (int32_t i = 0; i < Parameters.Count(); ++i) Parameters[i].Recompute();
}

void TVSTParameterHost::EndOpenEdits() {
  // Each EndEdit lowers the nesting by one, so the loop closes the edit fully and the edits hear
  // its end once.
  for (int32_t i = 0; i < Parameters.Count(); ++i)
    while (Parameters[i].Editing()) Parameters[i].EndEdit();
}

// ---------------------------------------------------------------------------------------------
// TVSTEffect

TVSTEffect::~TVSTEffect() {
  // OnDestroy runs only while FIsCreated marks a creation that has not been ended.
  if (OnDestroy && FIsCreated) OnDestroy(this);
  FIsCreated = false;
  if (TVSTParameterHost* host = VSTParamHost()) host->NotifyHost().Unregister(this);
}

void TVSTEffect::Fire(const TNotifyEvent& event) {
  // Events fire only while a host is attached.
  if (event && VSTParamHost()) event(this);
}

void TVSTEffect::HostNotification(TGraphicNotifyEventType ev) {
  switch (ev) {
    case gneSamplingFrequencyChanged:
      Fire(OnNewSamplingFrequency);
      break;
    case gneBlockSizeChanged:
      Fire(OnNewBlockSize);
      break;
    case gneDisposing:
      // The host is going away: forget it without unregistering (its hub is being torn down).
      FVSTParamHost.store(nullptr, std::memory_order_release);
      break;
    default:
      break;
  }
}

void TVSTEffect::SetVSTParamHost(TVSTParameterHost* host) {
  TVSTParameterHost* current = VSTParamHost();
  if (host == current) return;
  if (current) {
    current->NotifyHost().Unregister(this);
    FVSTParamHost.store(nullptr, std::memory_order_release);
  }
  if (!host) return;
  host->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) { HostNotification(ev); });
  FVSTParamHost.store(host, std::memory_order_release);
  // Before Loaded nothing more happens here. After it, a new host ends the previous creation with
  // OnDestroy and starts a fresh one with OnCreate.
  if (!FIsLoaded) return;
  if (FIsCreated) {
    FIsCreated = false;
    if (OnDestroy) OnDestroy(this);
  }
  FIsCreated = true;
  if (OnCreate) OnCreate(this);
}

void TVSTEffect::Loaded() {
  FIsLoaded = true;
  // OnCreate waits for a host; without one, SetVSTParamHost creates the effect once a host
  // arrives.
  if (OnCreate && VSTParamHost()) {
    FIsCreated = true;
    OnCreate(this);
  }
}

void TVSTEffect::DoProcessM2M(PVSTEffectOnProcessRecord record) {
  // Like the events, the processing handlers need an attached host.
  if (OnProcessM2M && VSTParamHost()) OnProcessM2M(*this, record);
}

void TVSTEffect::DoProcessS2S(PVSTEffectOnProcessRecord record) {
  if (OnProcessS2S && VSTParamHost()) OnProcessS2S(*this, record);
}

void TVSTEffect::DoProcessS2Sm(PVSTEffectOnProcessRecord record) {
  if (OnProcessS2Sm && VSTParamHost()) OnProcessS2Sm(*this, record);
}

void TVSTEffect::DoClear() { Fire(OnClear); }

std::unique_ptr<TEditorForm> TVSTEffect::DoCreateEditor(TSysWindow sysWindow) {
  if (OnCreateEditor && VSTParamHost()) return OnCreateEditor(sysWindow);
  return nullptr;
}

// Without a handler the delay is 0; DoVendorCall answers 0 the same way.
int32_t TVSTEffect::GetDelay() { return OnDelayGet ? OnDelayGet() : 0; }

intptr_t TVSTEffect::DoVendorCall(int32_t index, intptr_t value) {
  return OnVendorCall ? OnVendorCall(index, value) : 0;
}
