// AudioEffect: the version 1 effect object around the host's AEffect record, and AEffEditor,
// the base of the editor object that answers the host's editor requests.
#pragma once

#include "frame/DAEffect.h"

class AudioEffect;

// Answers the host's editor requests for one effect object.
class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // UI thread. Hands out the address of the editor's rectangle; answers 1 when it did.
  virtual VstInt32 getRect(ERect** rect) {
    *rect = nullptr;
    return 0;
  }
  // UI thread. Opens the editor inside the host's window; answers 1 when a window is showing.
  virtual VstInt32 open(void* parentWindow) {
    systemWindow = parentWindow;
    return 0;
  }
  virtual void close() {}
  virtual void idle() {
    if (UpdatePending) {
      UpdatePending = false;
      update();
    }
  }
  virtual void update() {}
  virtual void postUpdate() { UpdatePending = true; }

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
  bool UpdatePending = false;
};

// The effect object of the version 1 interface: fills the record, serves opcodes 0..24 and
// makes the plain host calls. Derived classes supply the plug-in's behaviour.
class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // UI thread unless noted; none of these block or allocate unless stated by an override.
  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(VstInt32 size) { blockSize = size; }
  virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
  virtual float getParameter(VstInt32 /*index*/) { return 0.0f; }
  virtual void setParameterAutomated(VstInt32 index, float value);
  // Audio thread.
  virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  virtual void processReplacing(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) {}
  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  virtual void open() {}
  virtual void close() {}
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual void setProgramName(char* /*name*/) {}
  virtual void getProgramName(char* /*name*/) {}
  virtual void getParameterLabel(VstInt32 /*index*/, char* /*label*/) {}
  virtual void getParameterDisplay(VstInt32 /*index*/, char* /*text*/) {}
  virtual void getParameterName(VstInt32 /*index*/, char* /*text*/) {}
  virtual float getVu() { return 0.0f; }
  virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
  virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/) { return 0; }
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
  virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
  virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
  virtual void hasVu(bool state) { setFlag(effFlagsHasVu, state); }
  virtual void hasClip(bool state) { setFlag(effFlagsHasClip, state); }
  virtual void canMono(bool state) { setFlag(effFlagsCanMono, state); }
  virtual void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
  virtual void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
  virtual void setRealtimeQualities(VstInt32 qualities) { cEffect.realQualities = qualities; }
  virtual void setOfflineQualities(VstInt32 qualities) { cEffect.offQualities = qualities; }
  virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
  virtual VstInt32 getMasterVersion();
  virtual VstInt32 getCurrentUniqueId();
  virtual void masterIdle();
  virtual bool isInputConnected(VstInt32 input);
  virtual bool isOutputConnected(VstInt32 output);

  AEffect* getAeffect() { return &cEffect; }
  // Attaches (owning) or detaches the editor object and keeps effFlagsHasEditor in step.
  void setEditor(AEffEditor* newEditor);
  AEffEditor* getEditor() const { return editor; }
  float getSampleRate() const { return sampleRate; }
  VstInt32 getBlockSize() const { return blockSize; }

  // The effect object behind a record, or nullptr for a record that is not ours.
  static AudioEffect* FromRecord(AEffect* effect);

 protected:
  void setFlag(VstInt32 mask, bool state);
  // Calls the host, or answers 0 without a callback.
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  // Destroys the attached editor object (and with it an open editor window).
  void releaseEditor();

  AEffect cEffect;
  float sampleRate = 44100.0f;
  AEffEditor* editor = nullptr;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 curProgram = 0;
  VstInt32 blockSize = 1024;
  audioMasterCallback audioMaster;
};
