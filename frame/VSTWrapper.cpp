#include "frame/VSTWrapper.h"

#include "common/PluginError.h"
#include "common/HostText.h"
#include "params/VSTDataModule.h"

namespace {

TVSTParameterHost& RequireParamHost(const std::unique_ptr<TVSTDataModule>& dataModule) {
  if (!dataModule) throw EPluginError("no data module was given to the effect");
  if (!dataModule->ParamHost()) throw EPluginError("the data module has no parameter host");
  return *dataModule->ParamHost();
}

VstInt32 VisibleProgramCount(const std::unique_ptr<TVSTDataModule>& dataModule) {
  return RequireParamHost(dataModule).ProgramCount() - 1;
}

VstInt32 ParameterCount(const std::unique_ptr<TVSTDataModule>& dataModule) {
  return RequireParamHost(dataModule).Parameters.Count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVSTEditorBase

TVSTEditorBase::TVSTEditorBase(AudioEffect* effect, TPluginCore& core) : AEffEditor(effect), Core(core) {}

// An effect closed with its editor open releases the window without telling the core.
TVSTEditorBase::~TVSTEditorBase() { Form.reset(); }

VstInt32 TVSTEditorBase::getRect(ERect** rect) {
  EditorRect.top = 0;
  EditorRect.left = 0;
  EditorRect.bottom = static_cast<VstInt16>(Core.EditorHeight());
  EditorRect.right = static_cast<VstInt16>(Core.EditorWidth());
  *rect = &EditorRect;
  return 1;
}

VstInt32 TVSTEditorBase::open(void* parentWindow) {
  if (Form) return 0;
  systemWindow = parentWindow;
  // An error while creating the window goes on to the dispatcher's guard.
  Form = Core.CreateEditor(parentWindow);
  try {
    if (!Form) throw EPluginError("no editor window was created");
    Form->PlaceAndShow(0, 0, Core.EditorWidth(), Core.EditorHeight());
    return 1;
  } catch (...) {
    // A window that cannot be placed or shown is dropped quietly; the host sees 0. The core
    // already keeps the window, so it is told as for a close before the window goes.
    ReleaseForm();
    return 0;
  }
}

void TVSTEditorBase::close() {
  if (Form) ReleaseForm();
}

void TVSTEditorBase::ReleaseForm() {
  Core.EditorClosing(this);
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

TVSTEffectBase::TVSTEffectBase(audioMasterCallback audioMaster, std::unique_ptr<TVSTDataModule>& dataModule)
    : AudioEffectX(audioMaster, VisibleProgramCount(dataModule), ParameterCount(dataModule)),
      FCore(std::make_unique<TPluginCore>(dataModule, static_cast<TCoreReports&>(*this))) {
  setProgram(0);
  ApplyHostSettings();
  if (FCore->HasEditor()) setEditor(new TVSTEditorBase(this, *FCore));
}

TVSTEffectBase::~TVSTEffectBase() {
  // Editor first (it may hold the editor window), then the core, while the host still listens.
  releaseEditor();
  FCore.reset();
}

void TVSTEffectBase::ApplyHostSettings() {
  setNumInputs(FCore->InputCount());
  setNumOutputs(FCore->OutputCount());
  canMono(FCore->CanMono());
  canProcessReplacing(FCore->ParamHost().CanProcessReplacing);
  setInitialDelay(FCore->Latency());
  programsAreChunks(FCore->ParamHost().ProgramsAreChunks);
  setUniqueID(PackUniqueId(FCore->UniqueId()));
}

VstInt32 TVSTEffectBase::PackUniqueId(const std::string& uniqueId) {
  std::string code = uniqueId.substr(0, 4);
  while (code.size() < 4) code += 'x';
  return CCONST(code[0], code[1], code[2], code[3]);
}

void TVSTEffectBase::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  FCore->SetSampleRate(rate);
}

void TVSTEffectBase::setBlockSize(VstInt32 size) {
  AudioEffectX::setBlockSize(size);
  FCore->SetBlockSize(size);
}

void TVSTEffectBase::setBlockSizeAndSampleRate(VstInt32 size, float rate) {
  setBlockSize(size);
  setSampleRate(rate);
}

void TVSTEffectBase::getParameterLabel(VstInt32 index, char* label) {
  CopyHostText(label, FCore->ParameterLabel(index), kVstMaxTextLength);
}

void TVSTEffectBase::getParameterDisplay(VstInt32 index, char* text) {
  CopyHostText(text, FCore->ParameterText(index).Chars, kVstMaxTextLength);
}

void TVSTEffectBase::getParameterName(VstInt32 index, char* text) {
  CopyHostText(text, FCore->ParameterName(index), kVstMaxTextLength);
}

void TVSTEffectBase::setProgram(VstInt32 program) {
  const VstInt32 target = ProgramStore().ClampProgram(program);
  if (target < 0) return;
  // Set before the load, so that a host asking from inside the load's notices hears of the
  // program being loaded; a program change made inside them is the one that stays.
  curProgram = target;
  ProgramStore().SetProgram(target);
}

void TVSTEffectBase::setProgramName(char* name) { ProgramStore().SetProgramName(name); }

void TVSTEffectBase::getProgramName(char* name) {
  CopyHostText(name, ProgramStore().ProgramName(curProgram), TProgramStore::kShownNameLength);
}

bool TVSTEffectBase::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  if (category != -1 && category != 0) return false;
  if (index < 0 || index >= numPrograms) return false;
  return CopyHostText(text, ProgramStore().ProgramName(index), TProgramStore::kShownNameLength);
}

VstInt32 TVSTEffectBase::getChunk(void** data, bool isPreset) { return ProgramStore().GetChunk(data, isPreset); }

VstInt32 TVSTEffectBase::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  return ProgramStore().SetChunk(data, byteSize, isPreset);
}

VstIntPtr TVSTEffectBase::vendorSpecific(VstInt32 index, VstIntPtr value, void*, float) {
  return FCore->VendorCall(index, value);
}

void TVSTEffectBase::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  FCore->Process(inputs, outputs, sampleFrames, false);
}

void TVSTEffectBase::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  FCore->Process(inputs, outputs, sampleFrames, true);
}
