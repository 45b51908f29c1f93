#include "effect/EffParams.h"

#include <string>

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

constexpr THostSettingsDesign kHostSettings = {
    /*CanMono*/ true,
    /*CanProcessReplacing*/ true,
    /*InChannelCount*/ 2,
    /*OutChannelCount*/ 2,
    /*UniqueId*/ "KREP",
    /*EditorWidth*/ 530,
    /*EditorHeight*/ 340,
    /*DefaultProgramName*/ "Default",
    /*ProgramsAreChunks*/ true,
    /*ProgramCount*/ 25,
    /*ChunkParameterCount*/ 20,
};

// Only the Windows build has an editor window.
#if defined(_WIN32)
constexpr bool kHasEditor = true;
#else
constexpr bool kHasEditor = false;
#endif

}  // namespace

TEffParameters::TEffParameters()
    : FParamHost(std::make_unique<TVSTParameterHost>()), FEffectProcessor(std::make_unique<TVSTEffect>()) {
  LoadHostSettings();
  BindEffectProcessor();
  FEffectProcessor->Loaded();
}

TEffParameters::~TEffParameters() {
  // The processing component fires OnDestroy while the parameter host still exists.
  FEffectProcessor.reset();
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
  processor.HasEditor = kHasEditor;
}

void TEffParameters::EffectProcessorCreate(void*) { FParamHost->ActivateParameters(); }

void TEffParameters::EffectProcessorDestroy(void*) {}

// The signal chain is not wired yet: the outputs are left as they are.
void TEffParameters::EffectProcessorProcessS2S(TVSTEffect&, PVSTEffectOnProcessRecord) {}

void TEffParameters::EffectProcessorProcessS2Sm(TVSTEffect&, PVSTEffectOnProcessRecord) {}

void TEffParameters::EffectProcessorNewSamplingFrequency(void*) {}

void TEffParameters::EffectProcessorNewBlockSize(void*) {}

void TEffParameters::EffectProcessorClear(void*) {}

// No editor window exists yet: the host's open request answers 0.
std::unique_ptr<TEditorForm> TEffParameters::EffectProcessorCreateEditor(TSysWindow) { return nullptr; }

void TEffParameters::EffectProcessorEditorClosed(void*) {}
