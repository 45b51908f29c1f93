// TProcessDriver: the signal chain of one effect instance. Per channel: the FR unit's way in
// (noise floor and 2x up-sampling), the saturation engine at twice the host rate, the FR unit's
// way out (2x down-sampling). It owns the engine, the two FR units and the scratch buffer, and
// maps parameter values and models onto them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/MultiReadLock.h"
#include "dsp/Ardentwerker.h"
#include "dsp/FloorReducer.h"

struct TVSTEffectOnProcessRecord;

class TProcessDriver {
 public:
  // Builds the chain at the host rate, seeds the noise generators from the time of day and
  // sizes the scratch buffer for the host's block size. Allocates; UI thread.
  TProcessDriver(int32_t sampleRate, int32_t blockSize);
  TProcessDriver(const TProcessDriver&) = delete;
  TProcessDriver& operator=(const TProcessDriver&) = delete;

  // UI thread, once after construction: the engine settings that parameters 0, 1, ... set, by
  // the settings' names (an empty or unknown name: the parameter sets none). A parameter's
  // change then reaches its setting directly, with no lookup by name.
  void BindEngineParams(const std::vector<std::string>& names);
  // Parameter threads (any): never touch what the audio thread is using. index: the engine's
  // own index of the setting (the parameter's tag).
  void SetEngineParam(int32_t param, int32_t index, float value);
  void ApplyModel(int32_t modelIndex);
  void SetFrFreq(double hz);
  void SetFrGain(double db);
  void SetFrBandwidth(double octaves);

  // UI thread. Each waits until the audio thread is between blocks; meanwhile the audio
  // thread outputs silence rather than wait.
  void Restart();
  void Clear();
  void SetSampleRate(int32_t sampleRate);
  void SetBlockSize(int32_t blockSize);
  // Seeds the noise from seed instead of the time of day, the two channels differently.
  void FixNoiseSeed(uint32_t seed);

  // Audio thread; never allocates, never waits. Two inputs, two outputs; or one source for
  // both outputs (mono). replacing: overwrite the outputs, else add to them. Blocks longer
  // than the scratch buffer are processed in pieces. (The engine itself silences a block whose
  // curves run away and starts afresh, so the output stays finite and comes back.) The
  // whole chain runs with denormals flushed and on a realigned stack: a thread of unknown
  // origin arrives here.
  void ProcessStereo(const TVSTEffectOnProcessRecord& record);
  void ProcessMono(const TVSTEffectOnProcessRecord& record);

 private:
  // Reads the private state; defined by the tests.
  friend struct TProcessDriverTestAccess;

  template <typename TRunPiece>
  void ProcessInPieces(const TVSTEffectOnProcessRecord& record, TRunPiece runPiece);
  void AllocateScratch(int32_t blockSize);
  void SeedNoise();
  void UpdateFrCoefficientsIfDirty();
  // Audio thread, between engine blocks: clears the engine and fades it in again. Never waits.
  void RestartStuckEngine();
  // Audio thread: restarts an engine that keeps sounding loud after half a second of silent
  // input (its curves holding themselves up).
  void WatchForStuckEngine(float inputPeak, int32_t n, bool stereo);
  void RunStereoPiece(const float* inL, const float* inR, float* outL, float* outR, int32_t n, bool replacing);
  void RunMonoPiece(const float* in, float* outL, float* outR, int32_t n, bool replacing);
  static void Silence(const TVSTEffectOnProcessRecord& record, int outputs);

  std::unique_ptr<TArdentwerker> FEngine;
  std::vector<const TStandaloneHashItem*> FEngineParams;  // by parameter index
  std::unique_ptr<TFloorReducer> FReducerL;
  std::unique_ptr<TFloorReducer> FReducerR;
  // The down-samplers' state before the present stereo piece, for a runaway (see RunStereoPiece).
  THalfBandFilter FSavedDownL, FSavedDownR;
  // Left and right high-rate halves (2 samples per frame each), then one frame-rate buffer per
  // channel for adding into the host's outputs.
  std::vector<float> FScratch;
  int32_t FScratchFrames = 0;
  // The FR settings changed since the last block: recompute the coefficients before the next.
  std::atomic<bool> FFrDirty{false};
  // Frames of silent input in a row, and how many make a still-loud engine count as stuck.
  int64_t FSilentFrames = 0;
  int64_t FStuckAfterFrames = 0;
  // Held (read) by the audio thread for a whole block; taken (write) to rebuild the chain.
  TMultiReadLock FStateLock;
};
