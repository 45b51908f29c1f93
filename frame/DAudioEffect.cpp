#include "frame/DAudioEffect.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "common/StackAlign.h"
#include "frame/MessageBox.h"
#include "common/PluginError.h"

// The five C entries of the record. Each finds its effect object through the record and turns
// an error of ours into a message box and a neutral answer, so the host never sees an exception.
namespace {

std::string NoDetails() { return std::string(); }

// Runs one host call; any exception is shown with the entry's name (and the details the entry
// adds) and answered with the neutral value: nothing may leave through the C boundary.
template <typename TResult, typename TCall, typename TDetails = std::string (*)()>
TResult Guarded(const char* entry, TResult neutral, TCall&& call, TDetails details = NoDetails) {
  try {
    return call();
  } catch (...) {
    ShowPluginMessage(std::string("Exception during \"") + entry + "\": " + HandledErrorText() + details());
  }
  return neutral;
}

// Host's UI thread (some hosts use a worker thread; rate, block-size and suspend requests may
// come from the audio thread's owner). May block (the driver's rebuild lock, an editor window)
// and may allocate. effClose destroys the effect.
VstIntPtr VSTCALLBACK KESTRUM_REALIGN_STACK dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                                             VstIntPtr value, void* ptr, float opt) {
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return 0;
  const auto details = [&] {
    return " (" + std::to_string(opcode) + " " + std::to_string(index) + " " + std::to_string(value) + ")";
  };
  return Guarded<VstIntPtr>(
      "dispatchEffectClass", 0,
      [&]() -> VstIntPtr {
        if (opcode == effClose) {
          effect->dispatcher(opcode, index, value, ptr, opt);
          delete effect;
          return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
      },
      details);
}

// Any thread, the audio thread included. Never blocks, never allocates: the value is an atomic.
float VSTCALLBACK KESTRUM_REALIGN_STACK getParameterClass(AEffect* e, VstInt32 index) {
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return 0.0f;
  return Guarded("getParameterClass", 0.0f, [&] { return effect->getParameter(index); });
}

// Any thread, often the audio thread (automation). Never allocates and never waits for a
// processing block or for another thread writing the same parameter; it may wait for another
// parameter's write to finish storing the engine's settings (a copy of a few hundred bytes).
void VSTCALLBACK KESTRUM_REALIGN_STACK setParameterClass(AEffect* e, VstInt32 index, float value) {
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return;
  Guarded("setParameterClass", 0, [&] { return effect->setParameter(index, value), 0; });
}

// The audio thread, for the two processing entries. Never blocks, never allocates: settings
// that another thread is writing are taken at the next block, and a block that meets a
// rebuild is silent.
void VSTCALLBACK KESTRUM_REALIGN_STACK processClass(AEffect* e, float** inputs, float** outputs,
                                                VstInt32 sampleFrames) {
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return;
  Guarded("processClass", 0, [&] { return effect->process(inputs, outputs, sampleFrames), 0; });
}

void VSTCALLBACK KESTRUM_REALIGN_STACK processClassReplacing(AEffect* e, float** inputs, float** outputs,
                                                         VstInt32 sampleFrames) {
  AudioEffect* effect = AudioEffect::FromRecord(e);
  if (!effect) return;
  Guarded("processClassReplacing", 0, [&] { return effect->processReplacing(inputs, outputs, sampleFrames), 0; });
}

bool IsWithinInt32(VstIntPtr value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : numPrograms(numPrograms), numParams(numParams), audioMaster(audioMaster) {
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffectClass;
  cEffect.process = processClass;
  cEffect.setParameter = setParameterClass;
  cEffect.getParameter = getParameterClass;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = 0;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.user = nullptr;
  cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processClassReplacing;
}

AudioEffect::~AudioEffect() {
  releaseEditor();
  cEffect.object = nullptr;
  cEffect.magic = 0;
}

AudioEffect* AudioEffect::FromRecord(AEffect* effect) {
  if (!effect || effect->magic != kEffectMagic) return nullptr;
  return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::releaseEditor() {
  AEffEditor* old = editor;
  editor = nullptr;
  setFlag(effFlagsHasEditor, false);
  delete old;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 mask, bool state) {
  if (state)
    cEffect.flags |= mask;
  else
    cEffect.flags &= ~mask;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion() {
  const VstIntPtr version = callHost(audioMasterVersion);
  return version != 0 ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() { return static_cast<VstInt32>(callHost(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

bool AudioEffect::isInputConnected(VstInt32 input) { return callHost(audioMasterPinConnected, input, 0) == 0; }

bool AudioEffect::isOutputConnected(VstInt32 output) { return callHost(audioMasterPinConnected, output, 1) == 0; }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      // The store has no slot before the first program nor after the last one.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (text) setProgramName(text);
      return 0;
    case effGetProgramName:
      if (text) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text) getParameterName(index, text);
      return 0;
    case effGetVu:
      return static_cast<VstIntPtr>(std::lround(getVu() * 32767.0f));
    case effSetSampleRate:
      // A rate that is not a positive finite number would poison every filter: refuse it.
      if (std::isfinite(opt) && opt > 0.0f) setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      if (value >= 1 && IsWithinInt32(value)) setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case effEditGetRect:
      if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr));
      return 0;
    case effEditOpen:
      return editor ? editor->open(ptr) : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effIdentify:
      return CCONST('N', 'v', 'E', 'f');
    case effGetChunk:
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      if (!ptr || !IsWithinInt32(value)) return 0;
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}
