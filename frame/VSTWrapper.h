// TVSTEffectBase binds the VST 2 effect object to this plug-in's components: parameter access
// goes to the parameter host, processing and state events to the processing component, editor
// requests to TVSTEditorBase, which creates and owns the editor window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/DAudioEffectX.h"
#include "common/EditorForm.h"
#include "frame/ProgramStore.h"

class TVSTDataModule;
class TVSTParameterHost;
class TVSTParameter;
class TVSTEffect;

// The editor object: answers the host's size, open, close and idle requests.
class TVSTEditorBase : public AEffEditor {
 public:
  TVSTEditorBase(AudioEffect* effect, TVSTEffect* effectProcessor, TVSTParameterHost* paramHost);
  ~TVSTEditorBase() override;

  VstInt32 getRect(ERect** rect) override;
  VstInt32 open(void* parentWindow) override;
  void close() override;
  void update() override;
  // The host's idle call, on its UI thread: the window's turn.
  void idle() override;
  bool IsOpen() const { return Form != nullptr; }

 private:
  // Tells the data module the window is going, then releases it.
  void ReleaseForm();

  TVSTParameterHost* ParamHost;
  TVSTEffect* EffectProcessor;
  std::unique_ptr<TEditorForm> Form;
  ERect EditorRect{};
};

class TVSTEffectBase : public AudioEffectX {
 public:
  // Takes the data module out of dataModule first, so that it is released exactly once
  // whatever happens later in construction.
  TVSTEffectBase(audioMasterCallback audioMaster, std::unique_ptr<TVSTDataModule>& dataModule,
                 TVSTParameterHost* paramHost, TVSTEffect* effectProcessor);
  ~TVSTEffectBase() override;

  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override;
  // Hosts that announce the stream with the combined request alone get it taken as both.
  void setBlockSizeAndSampleRate(VstInt32 size, float rate) override;
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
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
  void suspend() override;
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  VstInt32 getPlugCategory() override { return kPlugCategEffect; }

  // Sets a parameter as the host would and reports the change to the host (OnAutomate). A
  // change the editor's Xchg or Reset makes is reported inside a gesture of its own.
  void AutomateParameter(TVSTParameter& param, float value);

  TVSTDataModule* DataModule() const { return FDataModule.get(); }
  TProgramStore& ProgramStore() { return *FProgramStore; }

  // 'KREP' from "KREP"; shorter texts are padded with 'x'.
  static VstInt32 PackUniqueId(const std::string& uniqueId);

 private:
  void InstallParamHostHandlers();
  // Runs the load of one of the editor's program buttons on this thread, so that each
  // parameter it changes reaches the host as a gesture of the user's.
  void RunEditorLoad(const std::function<void()>& load);
  void ApplyHostSettings();
  void DoProcess(float** inputs, float** outputs, bool replacing, VstInt32 sampleFrames);

  // Declared first: destroyed last, after the program store.
  std::unique_ptr<TVSTDataModule> FDataModule;
  TVSTParameterHost* ParamHost;
  TVSTEffect* EffectProcessor;
  std::unique_ptr<TProgramStore> FProgramStore;
  // The thread running an editor's program button; a host's load on another thread at the
  // same time stays the host's, without gestures.
  std::atomic<std::thread::id> FEditorLoadThread{};
};
