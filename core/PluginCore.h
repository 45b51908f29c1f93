// TPluginCore: the plug-in as every plug-in format sees it: parameters by index with their texts,
// programs and the compare slot, the state as bytes, processing, and the editor window. A format
// (frame/: VST 2) owns one per instance, translates its host's calls into these and hears back
// through TCoreReports what it must tell its host. Nothing here knows a format's types.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/EditorForm.h"
#include "core/ProgramStore.h"
#include "params/VSTParameterHost.h"

class TVSTDataModule;

// What the core tells its host through the format, on the thread of the change: the user's
// gestures in the editor (began, each change, ended) and every change a program load or the
// editor makes. Changes the host itself makes are not reported back.
class TCoreReports {
 public:
  virtual void EditBegan(int32_t index) = 0;
  virtual void Changed(int32_t index, float normalized) = 0;
  virtual void EditEnded(int32_t index) = 0;

 protected:
  ~TCoreReports() = default;
};

class TPluginCore : private TParameterEdits {
 public:
  // Takes the data module out of dataModule first, so that it is released exactly once whatever
  // happens later in construction. Raises EPluginError for a data module without parameter
  // host or processing component. Loads program 0.
  TPluginCore(std::unique_ptr<TVSTDataModule>& dataModule, TCoreReports& reports);
  // Ends any gesture still open (the host is still listening), then releases everything.
  ~TPluginCore();
  TPluginCore(const TPluginCore&) = delete;
  TPluginCore& operator=(const TPluginCore&) = delete;

  // Parameters by index. Out-of-range indexes read as 0 and empty texts and are not written.
  int32_t ParameterCount() const { return FParamHost.Parameters.Count(); }
  bool IsParameter(int32_t index) const { return FParamHost.Parameters.IsValidIndex(index); }
  float Parameter(int32_t index) const;
  // The host's change: clamped to 0..1 (not-a-number as 0); any thread, the audio one included.
  void SetParameter(int32_t index, float normalized);
  std::string ParameterName(int32_t index) const;
  std::string ParameterLabel(int32_t index) const;
  TParamText ParameterText(int32_t index) const;

  // Programs, their names and the compare slot (TProgramStore's rules).
  TProgramStore& Programs() { return *FPrograms; }
  int32_t ProgramCount() const { return FPrograms->VisibleProgramCount(); }

  // The audio stream. The rate is rounded to whole hertz.
  int32_t InputCount() const { return FParamHost.InChannelCount(); }
  int32_t OutputCount() const { return FParamHost.OutChannelCount(); }
  void SetSampleRate(double rate);
  void SetBlockSize(int32_t frames);
  void Suspend();
  int32_t Latency();
  // Audio thread: no allocation, no lock. Null buffers do nothing; two inputs on one buffer (or
  // one input) take the mono path. replacing: outputs are written, else added to.
  void Process(float* const* inputs, float* const* outputs, int32_t frames, bool replacing);
  // Our own vendor-specific calls (common/VendorCalls.h); 0 for a call not taken.
  intptr_t VendorCall(int32_t index, intptr_t value);

  // The editor window, a child of the host's window; raises EPluginError when it cannot be made.
  bool HasEditor() const { return FProcessor.HasEditor; }
  int32_t EditorWidth() const { return FParamHost.EditorWidth; }
  int32_t EditorHeight() const { return FParamHost.EditorHeight; }
  std::unique_ptr<TEditorForm> CreateEditor(TSysWindow parent) { return FProcessor.DoCreateEditor(parent); }
  // The window made by CreateEditor is about to go.
  void EditorClosing(void* window);

  TVSTParameterHost& ParamHost() { return FParamHost; }
  TVSTDataModule& DataModule() { return *FDataModule; }
  const std::string& UniqueId() const { return FParamHost.UniqueId; }
  bool CanMono() const { return FParamHost.CanMono; }

 private:
  // A parameter change of the editor's or a program load's: set, then reported. A change that
  // the editor's Xchg or Reset makes is reported inside a gesture of its own.
  void Automate(TVSTParameter& param, float value) override;
  // The user's gestures in the editor, passed on.
  void BeginEdit(TVSTParameter& param) override { FReports.EditBegan(param.Index()); }
  void EndEdit(TVSTParameter& param) override { FReports.EditEnded(param.Index()); }
  // Runs the load of one of the editor's program buttons on this thread, so that each
  // parameter it changes reaches the host as a gesture of the user's.
  void RunEditorLoad(const std::function<void()>& load);

  // Declared first: destroyed last, after the program store.
  std::unique_ptr<TVSTDataModule> FDataModule;
  TVSTParameterHost& FParamHost;
  TVSTEffect& FProcessor;
  TCoreReports& FReports;
  std::unique_ptr<TProgramStore> FPrograms;
  // The thread running an editor's program button; a host's load on another thread at the
  // same time stays the host's, without gestures.
  std::atomic<std::thread::id> FEditorLoadThread{};
};
