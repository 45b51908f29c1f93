// TEffParameters: the data module of one effect instance. It holds the parameter host
// (ParamHost), the processing events component (EffectProcessor), the effect's chunk data and
// the handlers that the two components fire.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/ChunkLayout.h"
#include "common/MultiReadLock.h"
#include "params/VSTDataModule.h"
#include "params/VSTParameterHost.h"

class TProcessDriver;
class TEditorWindow;

class TEffParameters : public TVSTDataModule, private TParameterLaws {
 public:
  // Loads the stored design: host settings and parameters into ParamHost, event bindings into
  // EffectProcessor; then EffectProcessor builds the processing state (OnCreate).
  TEffParameters();
  ~TEffParameters() override;
  TEffParameters(const TEffParameters&) = delete;
  TEffParameters& operator=(const TEffParameters&) = delete;

  TVSTParameterHost* ParamHost() override { return FParamHost.get(); }
  TVSTEffect* EffectProcessor() override { return FEffectProcessor.get(); }

  // The effect's state outside the parameter set, stored with every program; word 1 is the
  // saturation model index (kept as stored, clamped when applied). Words are atomics: the
  // editor reads them on its own thread.
  static constexpr int32_t kChunkDataWords = ChunkLayout::kChunkDataSize / 4;
  static constexpr int32_t kModelIndexWord = ChunkLayout::kModelWord;
  std::atomic<int32_t> ChunkData[kChunkDataWords] = {};
  int32_t ModelIndex() const { return ChunkData[kModelIndexWord].load(std::memory_order_acquire); }

 private:
  // The parameters' laws: each parameter's row of the design table.
  double RealValue(TVSTParameter& param) override;
  TParamText Text(TVSTParameter& param) override;
  void Changed(TVSTParameter& param) override;

  void LoadHostSettings();
  void LoadParameters();
  void BindEffectProcessor();

 public:
  // Real-value laws of the parameters (see params/ValueLaws.h).
  double ParamHostParameters0GetRealValue(TVSTParameter& param);
  double ParamHostParameters2GetRealValue(TVSTParameter& param);
  double ParamHostParameters4GetRealValue(TVSTParameter& param);
  double ParamHostParameters15GetRealValue(TVSTParameter& param);
  double ParamHostParameters16GetRealValue(TVSTParameter& param);
  double ParamHostParameters17GetRealValue(TVSTParameter& param);
  // Display texts.
  TParamText ParamHostParameters0GetStrValue(TVSTParameter& param);
  TParamText ParamHostParameters2GetStrValue(TVSTParameter& param);
  TParamText ParamHostParameters4GetStrValue(TVSTParameter& param);
  TParamText ParamHostParameters17GetStrValue(TVSTParameter& param);
  // Chunk handlers: the effect's own bytes of every program.
  int32_t ParamHostGetChunkSize();
  void ParamHostGetDefaultChunk(void* data);
  void ParamHostGetChunk(void* data);
  void ParamHostSetChunk(const void* data);
  const void* ParamHostGetDefaultBank();
  // Applies the saturation model ChunkData names (clamped to the table) to the engine.
  void ApplyModel();
  // The editor's model selector picked a model.
  void ModelChanged(int32_t itemIndex);
  // Guards FEditor: written by the window's thread (open, close), read by whichever thread
  // sets a chunk, which only posts the window a message.
  TMultiReadLock EditorLock;
  // The signal chain; none before the processing component's OnCreate and after OnDestroy.
  TProcessDriver* Driver() { return FDriver.get(); }
  // Change handlers: hand the real value to the processing side.
  void ParamHostParameters0ParamChange(TVSTParameter& param);
  void ParamHostParameters14ParamChange(TVSTParameter& param);
  void ParamHostParameters15ParamChange(TVSTParameter& param);
  void ParamHostParameters16ParamChange(TVSTParameter& param);

 private:

  // EffectProcessor's handlers.
  void EffectProcessorCreate(void* sender);
  void EffectProcessorDestroy(void* sender);
  void EffectProcessorProcessS2S(TVSTEffect& effect, PVSTEffectOnProcessRecord record);
  void EffectProcessorProcessS2Sm(TVSTEffect& effect, PVSTEffectOnProcessRecord record);
  void EffectProcessorNewSamplingFrequency(void* sender);
  void EffectProcessorNewBlockSize(void* sender);
  void EffectProcessorClear(void* sender);
  // Our own vendor-specific calls (common/VendorCalls.h); 0 for any other.
  intptr_t EffectProcessorVendorCall(int32_t index, intptr_t value);
  std::unique_ptr<TEditorForm> EffectProcessorCreateEditor(TSysWindow sysWindow);
  void EffectProcessorEditorClosed(void* sender);

  // Declared first: destroyed last, after the processing component has released its state.
  std::unique_ptr<TVSTParameterHost> FParamHost;
  std::unique_ptr<TVSTEffect> FEffectProcessor;
  std::unique_ptr<TProcessDriver> FDriver;
  TEditorWindow* FEditor = nullptr;  // the open editor window (the frame's editor object owns it)
};
