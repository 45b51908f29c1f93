// The VST 2 format over the plug-in core: TVSTEffectBase is the effect object behind the record
// (the dispatcher's requests, parameters, programs, chunks and processing go to the core, what
// the core reports goes to the host's callback), TVSTEditorBase the editor hand-off, which
// creates and owns the editor window.
#pragma once

#include <memory>
#include <string>

#include "common/EditorForm.h"
#include "core/PluginCore.h"
#include "frame/DAudioEffectX.h"

class TVSTDataModule;

// The editor object: answers the host's size, open, close and idle requests.
class TVSTEditorBase : public AEffEditor {
 public:
  TVSTEditorBase(AudioEffect* effect, TPluginCore& core);
  ~TVSTEditorBase() override;

  VstInt32 getRect(ERect** rect) override;
  VstInt32 open(void* parentWindow) override;
  void close() override;
  void update() override;
  // The host's idle call, on its UI thread: the window's turn.
  void idle() override;
  bool IsOpen() const { return Form != nullptr; }

 private:
  // Tells the core the window is going, then releases it.
  void ReleaseForm();

  TPluginCore& Core;
  std::unique_ptr<TEditorForm> Form;
  ERect EditorRect{};
};

class TVSTEffectBase : public AudioEffectX, private TCoreReports {
 public:
  // Takes the data module out of dataModule first, so that it is released exactly once
  // whatever happens later in construction.
  TVSTEffectBase(audioMasterCallback audioMaster, std::unique_ptr<TVSTDataModule>& dataModule);
  ~TVSTEffectBase() override;

  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override;
  // Hosts that announce the stream with the combined request alone get it taken as both.
  void setBlockSizeAndSampleRate(VstInt32 size, float rate) override;
  void setParameter(VstInt32 index, float value) override { FCore->SetParameter(index, value); }
  float getParameter(VstInt32 index) override { return FCore->Parameter(index); }
  void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void setProgram(VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  void getParameterName(VstInt32 index, char* text) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
  void suspend() override { FCore->Suspend(); }
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  VstInt32 getPlugCategory() override { return kPlugCategEffect; }

  TPluginCore& Core() { return *FCore; }
  TVSTDataModule* DataModule() const { return &FCore->DataModule(); }
  TProgramStore& ProgramStore() { return FCore->Programs(); }

  // 'KREP' from "KREP"; shorter texts are padded with 'x'.
  static VstInt32 PackUniqueId(const std::string& uniqueId);

 private:
  // What the core reports, as the host's callback hears it.
  void EditBegan(int32_t index) override { beginEdit(index); }
  void Changed(int32_t index, float normalized) override { callHost(audioMasterAutomate, index, 0, nullptr, normalized); }
  void EditEnded(int32_t index) override { endEdit(index); }

  void ApplyHostSettings();

  std::unique_ptr<TPluginCore> FCore;
};
