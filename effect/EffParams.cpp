/*
 * Implements the effect instance's data module. It fills the parameter host from constant design
 * tables, declares eighteen parameters whose value laws are member-function pointers picked per
 * row, and stores the program chunk as atomic 32-bit words. The constructor configures the host
 * and binds the processor's callbacks. OnCreate builds the process driver and pushes every value
 * into it, and OnDestroy drops it; until then, and afterwards, every audio and parameter handler
 * is a no-op. The editor is built on request and published in FEditor under EditorLock, so that a
 * chunk load on another thread can ask it to show the new model.
 */
#include "effect/EffParams.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/ChunkLayout.h"
#include "common/LittleEndian.h"
#include "common/VendorCalls.h"
#include "effect/EditorSize.h"
#include "effect/EditorWindow.h"
#include "effect/FactoryBank.h"
#include "effect/ProcessDriver.h"
#include "params/ValueLaws.h"

namespace {

// The plug-in-wide settings of the stored design.
struct THostSettingsDesign {
  bool CanMono;
  bool CanProcessReplacing;
  int32_t InChannelCount;
  int32_t OutChannelCount;
  const char* UniqueId;
  int32_t EditorWidth;
  int32_t EditorHeight;
  const char* DefaultProgramName;
  bool ProgramsAreChunks;
  int32_t ProgramCount;
  int32_t ChunkParameterCount;
};

// Copied field by field into the parameter host by LoadHostSettings. The editor size comes from
// EditorSize.h and the program and cell counts from ChunkLayout.
constexpr THostSettingsDesign kHostSettings = {
    /*CanMono*/ true,
    /*CanProcessReplacing*/ true,
    /*InChannelCount*/ 2,
    /*OutChannelCount*/ 2,
    /*UniqueId*/ "KREP",
    /*EditorWidth*/ kEditorWidth,
    /*EditorHeight*/ kEditorHeight,
    /*DefaultProgramName*/ "Default",
    /*ProgramsAreChunks*/ true,
    /*ProgramCount*/ ChunkLayout::kProgramCount,
    /*ChunkParameterCount*/ ChunkLayout::kCellCount,
};

// The declared parameters, in index order.
struct TParameterDesign {
  const char* Name;
  const char* DisplayLabel;
  int32_t MinValue;
  int32_t DefValue;
  // The band passed to SetEngineParam with each change: 0 to 3 for the EQ bands, 0 for the rest.
  int32_t Tag;
  // Member pointers into TEffParameters, called through RealValue, Text and Changed for the row's
  // parameter.
  double (TEffParameters::*OnGetRealValue)(TVSTParameter&);
  TParamText (TEffParameters::*OnGetStrValue)(TVSTParameter&);
  void (TEffParameters::*OnParamChange)(TVSTParameter&);
};

// Every parameter's raw value spans MinValue up to this maximum, and each law maps CurValue
// against MaxValue.
constexpr int32_t kParameterMaxValue = 1000000;

using P = TEffParameters;
// Row i is parameter i: DesignOf indexes this table by parameter index, and the factory bank
// stores the parameters in this order. The names also bind the engine's parameters in
// EffectProcessorCreate. The FR rows use their own change handlers, and Dry Gain formats its text
// from the raw value.
const TParameterDesign kParameters[] = {
    {"Drive", "dB", 0, 500000, 0, &P::ParamHostParameters0GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"Out Gain", "dB", 0, 500000, 0, &P::ParamHostParameters0GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 1 Freq", "Hz", 0, 300000, 0, &P::ParamHostParameters2GetRealValue, &P::ParamHostParameters2GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 1 Gain", "dB", 0, 500000, 0, &P::ParamHostParameters0GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters0ParamChange},
    // Band 1's bandwidth follows the wide law; the factory programs are built on it.
    {"EQ 1 Q", "oct", 1, 200000, 0, &P::ParamHostParameters16GetRealValue, &P::ParamHostParameters4GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 2 Freq", "Hz", 0, 400000, 1, &P::ParamHostParameters2GetRealValue, &P::ParamHostParameters2GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 2 Gain", "dB", 0, 500000, 1, &P::ParamHostParameters0GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 2 Q", "oct", 1, 200000, 1, &P::ParamHostParameters4GetRealValue, &P::ParamHostParameters4GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 3 Freq", "Hz", 0, 500000, 2, &P::ParamHostParameters2GetRealValue, &P::ParamHostParameters2GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 3 Gain", "dB", 0, 500000, 2, &P::ParamHostParameters0GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 3 Q", "oct", 1, 200000, 2, &P::ParamHostParameters4GetRealValue, &P::ParamHostParameters4GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 4 Freq", "Hz", 0, 600000, 3, &P::ParamHostParameters2GetRealValue, &P::ParamHostParameters2GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 4 Gain", "dB", 0, 500000, 3, &P::ParamHostParameters0GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"EQ 4 Q", "oct", 1, 200000, 3, &P::ParamHostParameters4GetRealValue, &P::ParamHostParameters4GetStrValue,
     &P::ParamHostParameters0ParamChange},
    {"FR Freq", "Hz", 0, 700000, 0, &P::ParamHostParameters2GetRealValue, &P::ParamHostParameters2GetStrValue,
     &P::ParamHostParameters14ParamChange},
    {"FR Gain", "dB", 0, 0, 0, &P::ParamHostParameters15GetRealValue, &P::ParamHostParameters0GetStrValue,
     &P::ParamHostParameters15ParamChange},
    {"FR Q", "oct", 1, 1, 0, &P::ParamHostParameters16GetRealValue, &P::ParamHostParameters4GetStrValue,
     &P::ParamHostParameters16ParamChange},
    {"Dry Gain", "dB", 0, 0, 0, &P::ParamHostParameters17GetRealValue, &P::ParamHostParameters17GetStrValue,
     &P::ParamHostParameters0ParamChange},
};

// The factory bank image, built once from the program table and the parameters' ranges.
const std::vector<uint8_t>& FactoryBankImage() {
  // A function-local static, so the image is built once, on the first call, and the returned
  // reference stays valid for the library's lifetime.
  static const std::vector<uint8_t> image = [] {
    int32_t minValues[FactoryBank::kParameterCount];
    for (int32_t i = 0; i < FactoryBank::kParameterCount; ++i) minValues[i] = kParameters[i].MinValue;
    return FactoryBank::BuildImage(minValues);
  }();
  return image;
}

// Also keeps FactoryBankImage's loop, which reads kParameters[i] for every i below
// kParameterCount, inside the table.
static_assert(sizeof(kParameters) / sizeof(kParameters[0]) == FactoryBank::kParameterCount,
              "the factory bank stores every parameter");

// The editor: a Win32 window on Windows, an X11 one on Linux.
constexpr bool kHasEditor = true;

}  // namespace

// Loaded runs last, once the host settings, the parameters and every processor handler are in
// place.
TEffParameters::TEffParameters()
    : FParamHost(std::make_unique<TVSTParameterHost>()), FEffectProcessor(std::make_unique<TVSTEffect>()) {
  LoadHostSettings();
  LoadParameters();
  BindEffectProcessor();
  FEffectProcessor->Loaded();
}

TEffParameters::~TEffParameters() {
  // The processing component fires OnDestroy while the parameter host still exists.
  FEffectProcessor.reset();
  FDriver.reset();
  FParamHost.reset();
}

void TEffParameters::LoadHostSettings() {
  TVSTParameterHost& host = *FParamHost;
  host.CanMono = kHostSettings.CanMono;
  host.CanProcessReplacing = kHostSettings.CanProcessReplacing;
  host.SetInChannelCount(kHostSettings.InChannelCount);
  host.SetOutChannelCount(kHostSettings.OutChannelCount);
  host.UniqueId = kHostSettings.UniqueId;
  host.EditorWidth = kHostSettings.EditorWidth;
  host.EditorHeight = kHostSettings.EditorHeight;
  host.DefaultProgramName = kHostSettings.DefaultProgramName;
  host.ProgramsAreChunks = kHostSettings.ProgramsAreChunks;
  host.SetProgramCount(kHostSettings.ProgramCount);
  host.ChunkParameterCount = kHostSettings.ChunkParameterCount;
  // These handlers capture this; the host they are stored in is owned by this object and is
  // destroyed in the destructor.
  host.OnGetChunkSize = [this] { return ParamHostGetChunkSize(); };
  host.OnGetDefaultChunk = [this](void* data) { ParamHostGetDefaultChunk(data); };
  host.OnGetChunk = [this](void* data) { ParamHostGetChunk(data); };
  host.OnSetChunk = [this](const void* data) { ParamHostSetChunk(data); };
  host.OnGetDefaultBank = [this] { return ParamHostGetDefaultBank(); };
}

// The chunk is kChunkDataWords words of four bytes each, so 16 words would make 64 bytes.
int32_t TEffParameters::ParamHostGetChunkSize() { return 4 * kChunkDataWords; }

// An all-zero default, matching the words that EffectProcessorCreate clears.
void TEffParameters::ParamHostGetDefaultChunk(void* data) { std::memset(data, 0, 4 * kChunkDataWords); }

// Stored little-endian whatever the machine's byte order, so the chunk bytes do not depend on the
// platform.
void TEffParameters::ParamHostGetChunk(void* data) {
  auto* bytes = static_cast<uint8_t*>(data);
  for (int32_t w = 0; w < kChunkDataWords; ++w)
    LittleEndian::StoreInt(bytes + 4 * w, ChunkData[w].load(std::memory_order_relaxed));
}

// The data must hold at least 4 * kChunkDataWords bytes. The release stores pair with the acquire
// load in the editor's ShowModel.
void TEffParameters::ParamHostSetChunk(const void* data) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t w = 0; w < kChunkDataWords; ++w)
    ChunkData[w].store(LittleEndian::LoadInt(bytes + 4 * w), std::memory_order_release);
  ApplyModel();
  // The open editor shows the new model when its own thread gets to it.
  TReadGuard editor(EditorLock);
  if (FEditor) FEditor->PostModelSync();
}

// The pointer stays valid because the image is a static.
const void* TEffParameters::ParamHostGetDefaultBank() { return FactoryBankImage().data(); }

void TEffParameters::LoadParameters() {
  // Properties are set in the order a stored design gives them; the setters keep the derived
  // values consistent whatever the order, and change events stay off until activation.
  for (const TParameterDesign& design : kParameters) {
    TVSTParameter& param = FParamHost->Parameters.Add();
    param.Tag = design.Tag;
    param.SetDisplayLabel(design.DisplayLabel);
    param.SetName(design.Name);
    param.SetMaxValue(kParameterMaxValue);
    param.SetMinValue(design.MinValue);
    param.SetDefValue(design.DefValue);
    // The current value starts at the default.
    param.SetCurValue(design.DefValue);
  }
  // From here on, the host asks RealValue, Text and Changed for each parameter's laws.
  FParamHost->SetLaws(this);
}

// Parameter i's laws are row i of the design table: its handlers, called directly.
static const TParameterDesign* DesignOf(const TVSTParameter& param) {
  // An index outside the table gives null, so RealValue returns 0.0, Text returns an empty text
  // and Changed does nothing.
  const int32_t index = param.Index();
  return index >= 0 && index < static_cast<int32_t>(std::size(kParameters)) ? &kParameters[index] : nullptr;
}

double TEffParameters::RealValue(TVSTParameter& param) {
  const TParameterDesign* design = DesignOf(param);
  return design ? (this->*design->OnGetRealValue)(param) : 0.0;
}

TParamText TEffParameters::Text(TVSTParameter& param) {
  const TParameterDesign* design = DesignOf(param);
  return design ? (this->*design->OnGetStrValue)(param) : TParamText();
}

void TEffParameters::Changed(TVSTParameter& param) {
  if (const TParameterDesign* design = DesignOf(param)) (this->*design->OnParamChange)(param);
}

// Each real-value law maps the raw CurValue against MaxValue through ValueLaws.
double TEffParameters::ParamHostParameters0GetRealValue(TVSTParameter& param) {
  return ValueLaws::Level(param.CurValue(), param.MaxValue());
}

double TEffParameters::ParamHostParameters2GetRealValue(TVSTParameter& param) {
  return ValueLaws::Frequency(param.CurValue(), param.MaxValue());
}

double TEffParameters::ParamHostParameters4GetRealValue(TVSTParameter& param) {
  return ValueLaws::Bandwidth(param.CurValue(), param.MaxValue());
}

double TEffParameters::ParamHostParameters15GetRealValue(TVSTParameter& param) {
  return ValueLaws::FrGain(param.CurValue(), param.MaxValue());
}

double TEffParameters::ParamHostParameters16GetRealValue(TVSTParameter& param) {
  return ValueLaws::WideBandwidth(param.CurValue(), param.MaxValue());
}

double TEffParameters::ParamHostParameters17GetRealValue(TVSTParameter& param) {
  return ValueLaws::DryGain(param.CurValue(), param.MaxValue());
}

// Texts are formatted from the real value, except Dry Gain's, which works from the raw value.
TParamText TEffParameters::ParamHostParameters0GetStrValue(TVSTParameter& param) {
  return ValueLaws::TwoDecimals(param.RealValue());
}

TParamText TEffParameters::ParamHostParameters2GetStrValue(TVSTParameter& param) {
  return ValueLaws::NoDecimals(param.RealValue());
}

TParamText TEffParameters::ParamHostParameters4GetStrValue(TVSTParameter& param) {
  return ValueLaws::TwoDecimals(param.RealValue());
}

TParamText TEffParameters::ParamHostParameters17GetStrValue(TVSTParameter& param) {
  return ValueLaws::DryGainText(param.CurValue(), param.MaxValue());
}

// The user's values reach the engine by name (the band in Tag), or the FR units.
void TEffParameters::ParamHostParameters0ParamChange(TVSTParameter& param) {
  // Without a driver, before OnCreate or after OnDestroy, the change is dropped;
  // ActivateParameters in EffectProcessorCreate sends every value once the driver exists.
  if (FDriver) FDriver->SetEngineParam(param.Index(), param.Tag, static_cast<float>(param.RealValue()));
}

void TEffParameters::ParamHostParameters14ParamChange(TVSTParameter& param) {
  // The FR parameters go to dedicated driver setters rather than by index and band.
  if (FDriver) FDriver->SetFrFreq(param.RealValue());
}

void TEffParameters::ParamHostParameters15ParamChange(TVSTParameter& param) {
  if (FDriver) FDriver->SetFrGain(param.RealValue());
}

void TEffParameters::ParamHostParameters16ParamChange(TVSTParameter& param) {
  if (FDriver) FDriver->SetFrBandwidth(param.RealValue());
}

void TEffParameters::BindEffectProcessor() {
  TVSTEffect& processor = *FEffectProcessor;
  processor.SetVSTParamHost(FParamHost.get());
  processor.OnProcessS2S = [this](TVSTEffect& e, PVSTEffectOnProcessRecord r) { EffectProcessorProcessS2S(e, r); };
  processor.OnProcessS2Sm = [this](TVSTEffect& e, PVSTEffectOnProcessRecord r) { EffectProcessorProcessS2Sm(e, r); };
  processor.OnNewSamplingFrequency = [this](void* s) { EffectProcessorNewSamplingFrequency(s); };
  processor.OnNewBlockSize = [this](void* s) { EffectProcessorNewBlockSize(s); };
  processor.OnClear = [this](void* s) { EffectProcessorClear(s); };
  processor.OnCreate = [this](void* s) { EffectProcessorCreate(s); };
  processor.OnDestroy = [this](void* s) { EffectProcessorDestroy(s); };
  processor.OnCreateEditor = [this](TSysWindow w) { return EffectProcessorCreateEditor(w); };
  processor.OnEditorClosed = [this](void* s) { EffectProcessorEditorClosed(s); };
  processor.OnVendorCall = [this](int32_t index, intptr_t value) { return EffectProcessorVendorCall(index, value); };
  // The processor calls these lambdas with this object as the target, so it must not outlive this
  // object; the destructor resets the processor first.
  processor.HasEditor = kHasEditor;
}

void TEffParameters::EffectProcessorCreate(void*) {
  // The driver starts at the host's current sampling frequency and block size.
  FDriver = std::make_unique<TProcessDriver>(FParamHost->SamplingFrequency(), FParamHost->BlockSize());
  std::vector<std::string> engineNames;
  // The engine names are the parameters' names in index order.
  for (int32_t i = 0; i < FParamHost->Parameters.Count(); ++i) engineNames.push_back(FParamHost->Parameters[i].Name());
  FDriver->BindEngineParams(engineNames);
  // A new instance starts from an all-zero chunk, so its model word is 0 before ApplyModel.
  for (auto& word : ChunkData) word.store(0, std::memory_order_relaxed);
  ApplyModel();
  // Every parameter fires once: the chain gets all current values.
  FParamHost->ActivateParameters();
  // Restart comes after every value has been applied.
  FDriver->Restart();
}

void TEffParameters::EffectProcessorDestroy(void*) {
  // The driver goes first, so parameter events after this point find none and are dropped.
  FDriver.reset();
  // The frame releases an open window without telling us (effClose with the editor open).
  TWriteGuard editor(EditorLock);
  FEditor = nullptr;
}

void TEffParameters::ApplyModel() {
  // A no-op without a driver; otherwise it passes ModelIndex() to the driver.
  if (FDriver) FDriver->ApplyModel(ModelIndex());
}

// Called from the editor's selector. No model sync is posted, since the selector already shows
// this model.
void TEffParameters::ModelChanged(int32_t itemIndex) {
  ChunkData[kModelIndexWord].store(itemIndex, std::memory_order_release);
  ApplyModel();
}

void TEffParameters::EffectProcessorProcessS2S(TVSTEffect&, PVSTEffectOnProcessRecord record) {
  // Without a driver, nothing is written to the record.
  if (FDriver) FDriver->ProcessStereo(*record);
}

void TEffParameters::EffectProcessorProcessS2Sm(TVSTEffect&, PVSTEffectOnProcessRecord record) {
  if (FDriver) FDriver->ProcessMono(*record);
}

void TEffParameters::EffectProcessorNewSamplingFrequency(void*) {
  if (FDriver) FDriver->SetSampleRate(FParamHost->SamplingFrequency());
}

void TEffParameters::EffectProcessorNewBlockSize(void*) {
  if (FDriver) FDriver->SetBlockSize(FParamHost->BlockSize());
}

intptr_t TEffParameters::EffectProcessorVendorCall(int32_t index, intptr_t value) {
  // Only kFixNoiseSeed is handled, returning 1; any other index, or no driver, returns 0. The
  // value is cast to 32 bits.
  if (index != VendorCalls::kFixNoiseSeed || !FDriver) return 0;
  FDriver->FixNoiseSeed(static_cast<uint32_t>(value));
  return 1;
}

void TEffParameters::EffectProcessorClear(void*) {
  if (FDriver) FDriver->Clear();
}

std::unique_ptr<TEditorForm> TEffParameters::EffectProcessorCreateEditor(TSysWindow sysWindow) {
  std::unique_ptr<TEditorWindow> window = CreateEditorWindow(sysWindow);
  // A failure below destroys the window on the way out and passes on.
  window->SetParamHost(FParamHost.get());
  window->SetModelWord(&ChunkData[kModelIndexWord]);
  window->OnModelChanged = [this](int32_t model) { ModelChanged(model); };
  TVSTParameterHost* host = FParamHost.get();
  // Each lambda captures the host and reads its handler at click time, so a handler assigned after
  // the editor opens is still used, and an unset one is skipped.
  window->OnExchange = [host] {
    if (host->OnExchange) host->OnExchange();
  };
  window->OnCopy = [host] {
    if (host->OnCopy) host->OnCopy();
  };
  window->OnReset = [host] {
    if (host->OnReset) host->OnReset();
  };
  // Asks the new window to show the current model before it is published.
  window->PostModelSync();
  TWriteGuard editor(EditorLock);
  // Published last, under the write guard, so ParamHostSetChunk only reaches a window that is
  // fully wired.
  FEditor = window.get();
  return window;
}

void TEffParameters::EffectProcessorEditorClosed(void*) {
  TWriteGuard editor(EditorLock);
  // After this, chunk loads no longer post to the closed window.
  FEditor = nullptr;
}
