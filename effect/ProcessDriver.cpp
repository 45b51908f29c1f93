#include "effect/ProcessDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/StackAlign.h"
#include "common/TimeOfDay.h"
#include "dsp/DenormalGuard.h"
#include "dsp/SaturationModels.h"
#include "params/VSTParameterHost.h"

namespace {

// The scratch buffer holds this many frames at most; longer host blocks go in pieces, so a
// host announcing an absurd block size cannot make us allocate gigabytes.
constexpr int32_t kMaxScratchFrames = 1 << 16;
// Rates the chain is built for; a host rate outside is taken as the nearest end.
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 768000;
constexpr int kScratchBuffersPerFrame = 6;  // 2 + 2 high-rate, 1 + 1 for adding

int32_t ChainRate(int32_t sampleRate) { return std::clamp(sampleRate, kMinRate, kMaxRate); }

uint32_t SeedFromTimeOfDay(double scale) {
  return static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(TimeOfDayFraction() * scale)));
}

// Curves driven far past their knee can hold themselves up: the level they make raises the
// bias, which keeps the level up, and the engine goes on sounding, loud, with no input at all.
// In silence a working engine's level stays below about 200 whatever the settings; a held-up
// one sits at tens of thousands. Half a second of silent input with the level still far up
// means the engine is stuck: it starts afresh with a fade-in.
constexpr float kSilentInputLevel = 1e-4f;  // -80 dBFS
constexpr double kStuckLevel = 1000.0;
constexpr double kStuckAfterSeconds = 0.5;

float PeakOf(const float* samples, int32_t count) {
  float peak = 0.0f;
  for (int32_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

void AddInto(float* out, const float* add, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] += add[i];
}

}  // namespace

TProcessDriver::TProcessDriver(int32_t sampleRate, int32_t blockSize) {
  const int32_t rate = ChainRate(sampleRate);
  FReducerL = std::make_unique<TFloorReducer>(rate);
  FReducerR = std::make_unique<TFloorReducer>(rate);
  SeedNoise();
  FEngine = std::make_unique<TArdentwerker>(2 * rate);
  FStuckAfterFrames = static_cast<int64_t>(kStuckAfterSeconds * rate);
  AllocateScratch(blockSize);
}

void TProcessDriver::SeedNoise() {
  // Read separately and scaled differently, so the two channels' noise differs.
  FReducerL->SetSeed(SeedFromTimeOfDay(100000.0));
  FReducerR->SetSeed(SeedFromTimeOfDay(10000000.0));
}

void TProcessDriver::AllocateScratch(int32_t blockSize) {
  FScratchFrames = std::clamp(blockSize, 1, kMaxScratchFrames);
  FScratch.assign(static_cast<size_t>(FScratchFrames) * kScratchBuffersPerFrame, 0.0f);
}

void TProcessDriver::BindEngineParams(const std::vector<std::string>& names) {
  FEngineParams.clear();
  for (const std::string& name : names) FEngineParams.push_back(name.empty() ? nullptr : FEngine->FindParam(name));
}

void TProcessDriver::SetEngineParam(int32_t param, int32_t index, float value) {
  if (param < 0 || static_cast<size_t>(param) >= FEngineParams.size()) return;
  const TStandaloneHashItem* setting = FEngineParams[static_cast<size_t>(param)];
  if (setting && setting->Setter) setting->Setter(index, value);
}

void TProcessDriver::ApplyModel(int32_t modelIndex) { ApplySaturationModel(*FEngine, modelIndex); }

// Both units first, the flag after: a value the audio thread read half-written is recomputed
// at the following block.
void TProcessDriver::SetFrFreq(double hz) {
  FReducerL->SetFreq(hz);
  FReducerR->SetFreq(hz);
  FFrDirty.store(true, std::memory_order_release);
}

void TProcessDriver::SetFrGain(double db) {
  FReducerL->SetGain(db);
  FReducerR->SetGain(db);
  FFrDirty.store(true, std::memory_order_release);
}

void TProcessDriver::SetFrBandwidth(double octaves) {
  FReducerL->SetBandwidth(octaves);
  FReducerR->SetBandwidth(octaves);
  FFrDirty.store(true, std::memory_order_release);
}

void TProcessDriver::Restart() {
  TWriteGuard guard(FStateLock);
  FEngine->Restart();
}

void TProcessDriver::Clear() {
  TWriteGuard guard(FStateLock);
  FReducerL->Clear();
  FReducerR->Clear();
  FEngine->Reset();
  FEngine->Restart();
}

void TProcessDriver::SetSampleRate(int32_t sampleRate) {
  TWriteGuard guard(FStateLock);
  const int32_t rate = ChainRate(sampleRate);
  FReducerL->SetSampleRate(rate);
  FReducerR->SetSampleRate(rate);
  FEngine->SetSampleRate(2 * rate);
  FEngine->Restart();
  FStuckAfterFrames = static_cast<int64_t>(kStuckAfterSeconds * rate);
  FSilentFrames = 0;
}

void TProcessDriver::FixNoiseSeed(uint32_t seed) {
  TWriteGuard guard(FStateLock);
  FReducerL->SetSeed(seed);
  FReducerR->SetSeed(~seed);
}

void TProcessDriver::SetBlockSize(int32_t blockSize) {
  TWriteGuard guard(FStateLock);
  AllocateScratch(blockSize);
}

// The engine starts afresh and fades in, as after a suspend. That needs the engine's settings
// lock: a parameter thread holding it right now only moves the restart to a later piece.
void TProcessDriver::RestartStuckEngine() {
  const TTryWriteGuard guard(FEngine->ParamLock());
  if (guard.Held()) FEngine->Reset();
}

void TProcessDriver::WatchForStuckEngine(float inputPeak, int32_t n, bool stereo) {
  if (!(inputPeak < kSilentInputLevel)) {
    FSilentFrames = 0;
    return;
  }
  FSilentFrames += n;
  if (FSilentFrames < FStuckAfterFrames) return;
  if (!(FEngine->Level(stereo) > kStuckLevel)) return;
  RestartStuckEngine();
  FSilentFrames = 0;
}

void TProcessDriver::UpdateFrCoefficientsIfDirty() {
  if (!FFrDirty.exchange(false, std::memory_order_acq_rel)) return;
  FReducerL->UpdateCoefficients();
  FReducerR->UpdateCoefficients();
}

void TProcessDriver::Silence(const TVSTEffectOnProcessRecord& record, int outputs) {
  if (!record.Replacing) return;
  for (int i = 0; i < outputs; ++i)
    std::memset(record.Outputs[i], 0, static_cast<size_t>(record.SampleFrames) * sizeof(float));
}

void TProcessDriver::RunStereoPiece(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                                    bool replacing) {
  UpdateFrCoefficientsIfDirty();
  float* highL = FScratch.data();
  float* highR = highL + 2 * n;
  float* sumL = FScratch.data() + 4 * static_cast<size_t>(FScratchFrames);
  float* sumR = sumL + FScratchFrames;
  // The engine's loop up-samples and down-samples as it goes (see ProcessChannelPairResampled).
  TPairResampling resampling;
  resampling.Left = FReducerL.get();
  resampling.Right = FReducerR.get();
  resampling.InLeft = inL;
  resampling.InRight = inR;
  resampling.OutLeft = replacing ? outL : sumL;
  resampling.OutRight = replacing ? outR : sumR;
  resampling.BandThrough = FReducerL->PassesThroughBand() && FReducerR->PassesThroughBand();
  TEngineBlock block;
  block.Inputs[0] = block.Outputs[0] = highL;
  block.Inputs[1] = block.Outputs[1] = highR;
  block.SampleFrames = 2 * n;
  block.Resampling = &resampling;
  FReducerL->SaveDownsampler(FSavedDownL);
  FReducerR->SaveDownsampler(FSavedDownR);
  if (FEngine->ProcessStereo(block)) {
    // The engine silenced the block after a runaway: down-sample that silence instead.
    FReducerL->RestoreDownsampler(FSavedDownL);
    FReducerR->RestoreDownsampler(FSavedDownR);
    TFloorReducer::DownsampleStereo(*FReducerL, *FReducerR, n, resampling.OutLeft, resampling.OutRight, highL, highR);
  }
  WatchForStuckEngine(std::max(PeakOf(inL, n), PeakOf(inR, n)), n, true);
  if (!replacing) {
    AddInto(outL, sumL, n);
    AddInto(outR, sumR, n);
  }
}

void TProcessDriver::RunMonoPiece(const float* in, float* outL, float* outR, int32_t n, bool replacing) {
  UpdateFrCoefficientsIfDirty();
  float* high = FScratch.data();
  FReducerL->Upsample(n, high, in);
  TEngineBlock block;
  block.Inputs[0] = block.Outputs[0] = high;
  block.SampleFrames = 2 * n;
  FEngine->ProcessMono(block);
  WatchForStuckEngine(PeakOf(in, n), n, false);
  float* result = FScratch.data() + 4 * static_cast<size_t>(FScratchFrames);
  FReducerL->Downsample(n, result, high);
  if (replacing) {
    std::memcpy(outL, result, static_cast<size_t>(n) * sizeof(float));
    if (outR != outL) std::memcpy(outR, result, static_cast<size_t>(n) * sizeof(float));
  } else {
    AddInto(outL, result, n);
    if (outR != outL) AddInto(outR, result, n);
  }
}

// Runs a record through the chain in pieces that fit the scratch buffer. An empty record still
// runs one empty piece, so pending settings are taken at its boundary.
template <typename TRunPiece>
void TProcessDriver::ProcessInPieces(const TVSTEffectOnProcessRecord& record, TRunPiece runPiece) {
  const TTryReadGuard state(FStateLock);
  if (!state.Held()) return Silence(record, 2);
  const TDenormalGuard denormals;
  const bool replacing = record.Replacing != 0;
  int32_t done = 0;
  do {
    const int32_t n = std::min(record.SampleFrames - done, FScratchFrames);
    runPiece(done, n, replacing);
    done += n;
  } while (done < record.SampleFrames);
}

KESTRUM_REALIGN_STACK void TProcessDriver::ProcessStereo(const TVSTEffectOnProcessRecord& record) {
  ProcessInPieces(record, [&](int32_t at, int32_t n, bool replacing) {
    RunStereoPiece(record.Inputs[0] + at, record.Inputs[1] + at, record.Outputs[0] + at, record.Outputs[1] + at, n,
                   replacing);
  });
}

KESTRUM_REALIGN_STACK void TProcessDriver::ProcessMono(const TVSTEffectOnProcessRecord& record) {
  ProcessInPieces(record, [&](int32_t at, int32_t n, bool replacing) {
    RunMonoPiece(record.Inputs[0] + at, record.Outputs[0] + at, record.Outputs[1] + at, n, replacing);
  });
}
