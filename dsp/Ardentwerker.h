// TArdentwerker: the saturation engine. A two-stage, level-dependent asymmetric waveshaper with
// bias shift, four peaking bands, make-up and output gain, a dry mix and a 12 Hz output
// high-pass, running at twice the host rate. Settings are named parameters (TStandaloneEffect);
// they change on a parameter thread and reach the audio thread at block boundaries, most of
// them behind a fade-out and fade-in so that a switch never clicks.
#pragma once

#include <cstdint>

#include "common/MultiReadLock.h"
#include "dsp/ArdentwerkerParams.h"
#include "dsp/Channel.h"
#include "dsp/SaturationLoop.h"
#include "params/Standalone.h"

// One block at the engine rate. The engine processes in place when an input and its output
// are the same buffer. The mono form uses index 0 only. A stereo block with Resampling is
// processed in place (inputs equal outputs) and its high-rate samples are made and taken by the
// FR units inside the loop (see ProcessChannelPairResampled).
struct TEngineBlock {
  float* Inputs[2] = {nullptr, nullptr};
  float* Outputs[2] = {nullptr, nullptr};
  int32_t SampleFrames = 0;
  const TPairResampling* Resampling = nullptr;
};

class TArdentwerker : public TStandaloneEffect {
 public:
  static constexpr uint32_t kBucketCount = 101;

  // Parameter thread; allocates. Registers the 25 named settings; every setting starts at 0.
  explicit TArdentwerker(int32_t rate);
  ~TArdentwerker() override;

  // Parameter thread, never while a block runs (the host has stopped processing); allocates the
  // RMS rings. Recomputes the rate-dependent coefficients, then Reset.
  void SetSampleRate(int32_t rate);
  // Same thread and conditions: clears the signal state, then Restart.
  void Reset();
  // Same thread and conditions: the current settings become the working ones at once and the
  // output fades in from silence, the RMS window at their length. A fade request not yet taken
  // stays pending.
  void Restart();

  // Audio thread; never allocates and never waits: settings that a parameter thread is
  // writing at this moment are taken at the next block. Both answer true when the curves ran
  // away and the block was replaced by silence (its resampled frames must then be made again).
  bool ProcessStereo(const TEngineBlock& block);
  bool ProcessMono(const TEngineBlock& block);

  // Guards the staging block and the hand-over flags. A parameter thread holds the write lock
  // across several SetParam calls to have them taken as one change (a model); the writer may
  // take it again.
  TMultiReadLock& ParamLock() { return FParamLock; }

  // Audio thread, between blocks: the RMS of the level window the curves follow, of the louder
  // channel (the left alone when the blocks are mono).
  double Level(bool stereo) const;

 private:
  // Reads the private state; defined by the tests.
  friend struct TArdentwerkerTestAccess;

  void RegisterSettings();
  void StoreSetting(double TArdentwerkerParams::*field, float value, bool fade);
  void StoreShift(float value);
  void StoreEq(double (TArdentwerkerParams::*field)[kEqBandCount], int32_t band, float value);
  float ReadEq(const double (TArdentwerkerParams::*field)[kEqBandCount], int32_t band) const;

  void UpdateFadeLengths();
  void UpdateHighPass();
  void UpdateBand(int32_t band);
  // Parameter thread: hands the current settings to the audio thread. Once a fade has been
  // asked for, it stays asked for until the audio thread takes the change.
  void Commit(bool fade);

  void StartFadeOut();
  // Puts both channels where silent input with the working settings leaves them, so the
  // fade-in starts from a chain at rest.
  void SettleOnSilence();
  void StartFadeIn();
  bool FadeOutRunning() const { return FLeft.FadeCount > 0 && !FLeft.FadingIn; }

  // Audio thread.
  bool ProcessBlock(const TEngineBlock& block, bool stereo);
  void TakeStagedSettings();
  // True when the curves ran away in the segment.
  bool RunSegment(const TEngineBlock& block, int32_t offset, int32_t length, bool stereo);
  void SwitchToPending();
  void StartAfresh();
  void RecoverFromRunaway(const TEngineBlock& block, bool stereo);

  TArdentwerkerParams FCurrent;  // written by the setters
  TArdentwerkerParams FStaging;  // copy of FCurrent taken by Commit, under the lock
  TArdentwerkerParams FPending;  // waits for the end of a fade-out
  TArdentwerkerParams FWorking;  // read by the per-sample loop
  bool FChanged = false;
  bool FFadeRequested = false;
  TChannel FLeft;
  TChannel FRight;
  const TLoopEncoding FLoopEncoding;  // the processor's, asked once at creation
  int32_t FRate = 0;
  int32_t FFadeOutLength = 1;
  double FFadeOutStep = 1.0;
  int32_t FFadeInLength = 1;
  double FFadeInStep = 1.0;
  mutable TMultiReadLock FParamLock;
};
