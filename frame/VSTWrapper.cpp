#include "frame/VSTWrapper.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/HostText.h"
#include "common/PluginError.h"
#include "params/VSTDataModule.h"
#include "params/VSTParameterHost.h"

namespace {

TVSTParameterHost& RequireParamHost(TVSTParameterHost* paramHost) {
  if (!paramHost) throw EPluginError("the data module has no parameter host");
  return *paramHost;
}

VstInt32 VisibleProgramCount(TVSTParameterHost* paramHost) { return RequireParamHost(paramHost).ProgramCount() - 1; }

VstInt32 ParameterCount(TVSTParameterHost* paramHost) { return RequireParamHost(paramHost).Parameters.Count(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVSTEditorBase

TVSTEditorBase::TVSTEditorBase(AudioEffect* effect, TVSTEffect* effectProcessor, TVSTParameterHost* paramHost)
    : AEffEditor(effect), ParamHost(paramHost), EffectProcessor(effectProcessor) {}

// An effect closed with its editor open releases the window without telling the data module.
TVSTEditorBase::~TVSTEditorBase() { Form.reset(); }

VstInt32 TVSTEditorBase::getRect(ERect** rect) {
  EditorRect.top = 0;
  EditorRect.left = 0;
  EditorRect.bottom = static_cast<VstInt16>(ParamHost->EditorHeight);
  EditorRect.right = static_cast<VstInt16>(ParamHost->EditorWidth);
  *rect = &EditorRect;
  return 1;
}

VstInt32 TVSTEditorBase::open(void* parentWindow) {
  if (Form) return 0;
  systemWindow = parentWindow;
  // An error while creating the window goes on to the dispatcher's guard.
  Form = EffectProcessor->DoCreateEditor(parentWindow);
  try {
    if (!Form) throw EPluginError("no editor window was created");
    Form->PlaceAndShow(0, 0, ParamHost->EditorWidth, ParamHost->EditorHeight);
    return 1;
  } catch (...) {
    // A window that cannot be placed or shown is dropped quietly; the host sees 0. The data
    // module already keeps the window, so it is told as for a close before the window goes.
    ReleaseForm();
    return 0;
  }
}

void TVSTEditorBase::close() {
  if (Form) ReleaseForm();
}

void TVSTEditorBase::ReleaseForm() {
  if (EffectProcessor->OnEditorClosed) EffectProcessor->OnEditorClosed(this);
  Form.reset();
}

void TVSTEditorBase::update() {
  if (Form) Form->Invalidate();
}

void TVSTEditorBase::idle() {
  AEffEditor::idle();
  if (Form) Form->Idle();
}

// ---------------------------------------------------------------------------------------------
// TVSTEffectBase

TVSTEffectBase::TVSTEffectBase(audioMasterCallback audioMaster, std::unique_ptr<TVSTDataModule>& dataModule,
                               TVSTParameterHost* paramHost, TVSTEffect* effectProcessor)
    : AudioEffectX(audioMaster, VisibleProgramCount(paramHost), ParameterCount(paramHost)),
      FDataModule(std::move(dataModule)),
      ParamHost(paramHost),
      EffectProcessor(effectProcessor) {
  if (!FDataModule) throw EPluginError("no data module was given to the effect");
  if (!EffectProcessor) throw EPluginError("the data module has no processing component");
  InstallParamHostHandlers();
  EffectProcessor->SetVSTParamHost(ParamHost);
  FProgramStore = std::make_unique<TProgramStore>(*ParamHost);

  setProgram(0);
  ApplyHostSettings();
  if (EffectProcessor->HasEditor) setEditor(new TVSTEditorBase(this, EffectProcessor, ParamHost));
}

TVSTEffectBase::~TVSTEffectBase() {
  // Editor first (it may hold the editor window), then the store; the data module goes last.
  releaseEditor();
  // A gesture the window left open (closed mid-drag) still ends while the host is listening.
  ParamHost->EndOpenEdits();
  FProgramStore.reset();
  ParamHost->OnAutomate = nullptr;
  ParamHost->OnBeginEdit = nullptr;
  ParamHost->OnEndEdit = nullptr;
  ParamHost->OnReset = nullptr;
  ParamHost->OnCopy = nullptr;
  ParamHost->OnExchange = nullptr;
}

void TVSTEffectBase::InstallParamHostHandlers() {
  ParamHost->OnAutomate = [this](TVSTParameter& param, float value) { AutomateParameter(param, value); };
  ParamHost->OnBeginEdit = [this](TVSTParameter& param) { beginEdit(param.Index()); };
  ParamHost->OnEndEdit = [this](TVSTParameter& param) { endEdit(param.Index()); };
  ParamHost->OnReset = [this] { RunEditorLoad([this] { FProgramStore->ResetProgram(); }); };
  ParamHost->OnCopy = [this] { FProgramStore->CopyToSpare(); };
  ParamHost->OnExchange = [this] { RunEditorLoad([this] { FProgramStore->ExchangeWithSpare(); }); };
}

void TVSTEffectBase::RunEditorLoad(const std::function<void()>& load) {
  struct TScope {
    std::atomic<std::thread::id>& Thread;
    const std::thread::id Previous;
    ~TScope() { Thread.store(Previous); }
  } scope{FEditorLoadThread, FEditorLoadThread.exchange(std::this_thread::get_id())};
  load();
}

void TVSTEffectBase::ApplyHostSettings() {
  setNumInputs(ParamHost->InChannelCount());
  setNumOutputs(ParamHost->OutChannelCount());
  canMono(ParamHost->CanMono);
  canProcessReplacing(ParamHost->CanProcessReplacing);
  setInitialDelay(EffectProcessor->GetDelay());
  programsAreChunks(ParamHost->ProgramsAreChunks);
  setUniqueID(PackUniqueId(ParamHost->UniqueId));
}

VstInt32 TVSTEffectBase::PackUniqueId(const std::string& uniqueId) {
  std::string code = uniqueId.substr(0, 4);
  while (code.size() < 4) code += 'x';
  return CCONST(code[0], code[1], code[2], code[3]);
}

void TVSTEffectBase::AutomateParameter(TVSTParameter& param, float value) {
  if (FEditorLoadThread.load() != std::this_thread::get_id()) {
    setParameterAutomated(param.Index(), value);
    return;
  }
  // Joins a gesture the user still has open on the parameter (a wheel burst) rather than
  // beginning a second one.
  TVSTEditGesture gesture;
  gesture.Begin(param);
  setParameterAutomated(param.Index(), value);
}

void TVSTEffectBase::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  // Rounded in double and kept within int32_t: a float rate beyond that has no integer value.
  double hz = std::nearbyint(static_cast<double>(rate));
  if (!(hz >= 0.0)) hz = 0.0;
  if (hz > INT32_MAX) hz = INT32_MAX;
  ParamHost->SetSamplingFrequency(static_cast<int32_t>(hz));
}

void TVSTEffectBase::setBlockSize(VstInt32 size) {
  AudioEffectX::setBlockSize(size);
  ParamHost->SetBlockSize(size);
}

void TVSTEffectBase::setBlockSizeAndSampleRate(VstInt32 size, float rate) {
  setBlockSize(size);
  setSampleRate(rate);
}

void TVSTEffectBase::setParameter(VstInt32 index, float value) {
  if (!ParamHost->Parameters.IsValidIndex(index)) return;
  if (!(value >= 0.0f)) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  ParamHost->Parameters[index].SetNormalizedValue(value);
}

float TVSTEffectBase::getParameter(VstInt32 index) {
  if (!ParamHost->Parameters.IsValidIndex(index)) return 0.0f;
  return ParamHost->Parameters[index].NormalizedValue();
}

void TVSTEffectBase::getParameterLabel(VstInt32 index, char* label) {
  const bool valid = ParamHost->Parameters.IsValidIndex(index);
  CopyHostText(label, valid ? ParamHost->Parameters[index].DisplayLabel() : std::string(), kVstMaxTextLength);
}

void TVSTEffectBase::getParameterDisplay(VstInt32 index, char* text) {
  const TParamText value = ParamHost->Parameters.IsValidIndex(index) ? ParamHost->Parameters[index].StrValue()
                                                                      : TParamText();
  CopyHostText(text, value.Chars, kVstMaxTextLength);
}

void TVSTEffectBase::getParameterName(VstInt32 index, char* text) {
  const bool valid = ParamHost->Parameters.IsValidIndex(index);
  CopyHostText(text, valid ? ParamHost->Parameters[index].Name() : std::string(), kVstMaxTextLength);
}

void TVSTEffectBase::setProgram(VstInt32 program) {
  const VstInt32 target = FProgramStore->ClampProgram(program);
  if (target < 0) return;
  // Set before the load, so that a host asking from inside the load's notices hears of the
  // program being loaded; a program change made inside them is the one that stays.
  curProgram = target;
  FProgramStore->SetProgram(target);
}

void TVSTEffectBase::setProgramName(char* name) { FProgramStore->SetProgramName(name); }

void TVSTEffectBase::getProgramName(char* name) {
  CopyHostText(name, FProgramStore->ProgramName(curProgram), TProgramStore::kShownNameLength);
}

bool TVSTEffectBase::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  if (category != -1 && category != 0) return false;
  if (index < 0 || index >= numPrograms) return false;
  return CopyHostText(text, FProgramStore->ProgramName(index), TProgramStore::kShownNameLength);
}

VstInt32 TVSTEffectBase::getChunk(void** data, bool isPreset) { return FProgramStore->GetChunk(data, isPreset); }

VstInt32 TVSTEffectBase::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  return FProgramStore->SetChunk(data, byteSize, isPreset);
}

void TVSTEffectBase::suspend() { EffectProcessor->DoClear(); }

VstIntPtr TVSTEffectBase::vendorSpecific(VstInt32 index, VstIntPtr value, void*, float) {
  return EffectProcessor->DoVendorCall(index, value);
}

void TVSTEffectBase::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  DoProcess(inputs, outputs, false, sampleFrames);
}

void TVSTEffectBase::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  DoProcess(inputs, outputs, true, sampleFrames);
}

void TVSTEffectBase::DoProcess(float** inputs, float** outputs, bool replacing, VstInt32 sampleFrames) {
  // Audio thread: no allocation, no lock. A host passing no buffers gets nothing done; an
  // empty block still goes through, so pending settings are taken.
  if (!inputs || !outputs || sampleFrames < 0) return;
  const int32_t inCount = ParamHost->InChannelCount();
  const int32_t outCount = ParamHost->OutChannelCount();
  TVSTEffectOnProcessRecord record;
  for (int32_t i = 0; i < inCount; ++i) {
    if (!inputs[i]) return;
    record.Inputs[i] = inputs[i];
  }
  for (int32_t i = 0; i < outCount; ++i) {
    if (!outputs[i]) return;
    record.Outputs[i] = outputs[i];
  }
  record.SampleFrames = sampleFrames;
  record.Replacing = replacing ? -1 : 0;

  if (inCount == 1 && outCount == 1)
    EffectProcessor->DoProcessM2M(&record);
  else if (inCount == 1 && outCount == 2)
    EffectProcessor->DoProcessS2Sm(&record);
  else if (inCount == 2 && outCount == 2) {
    if (record.Inputs[0] != record.Inputs[1])
      EffectProcessor->DoProcessS2S(&record);
    else
      EffectProcessor->DoProcessS2Sm(&record);
  }
}
