#include "dsp/Ardentwerker.h"

#include <algorithm>
#include <cmath>

#include "dsp/SaturationLoop.h"

namespace {

using TParams = TArdentwerkerParams;
using TBandField = double (TArdentwerkerParams::*)[kEqBandCount];

// How a named setting is stored: a single value, Shift (which also keeps its square), or one
// value per EQ band (the band comes from the index, not from the name).
enum class TSettingKind { Single, Shift, Band };

struct TSettingRow {
  const char* Name;
  TSettingKind Kind;
  double TParams::*Field;  // Single and Shift
  TBandField BandField;    // Band
  bool Fade;               // the change reaches the output behind a fade-out and fade-in
};

// The named settings in registration order. The EQ rows have no fade of their own: they commit
// through UpdateBand, which never asks for one.
constexpr TSettingRow kSettings[] = {
    {"Drive", TSettingKind::Single, &TParams::Drive, nullptr, true},
    {"Out Gain", TSettingKind::Single, &TParams::OutGain, nullptr, true},
    {"Make-Up Gain", TSettingKind::Single, &TParams::MakeUpGain, nullptr, false},
    {"Buffer Gain", TSettingKind::Single, &TParams::BufferGain, nullptr, false},
    {"RMS Time", TSettingKind::Single, &TParams::RmsTime, nullptr, true},
    {"Bias Mix", TSettingKind::Single, &TParams::BiasMix, nullptr, true},
    {"Bias Mix 2", TSettingKind::Single, &TParams::BiasMix2, nullptr, true},
    {"Curve Mix", TSettingKind::Single, &TParams::CurveMix, nullptr, false},
    {"Shift", TSettingKind::Shift, &TParams::Shift, nullptr, true},
    {"Curvature", TSettingKind::Single, &TParams::Curvature, nullptr, true},
    {"Const Bias", TSettingKind::Single, &TParams::ConstBias, nullptr, true},
    {"Const Bias Polarity", TSettingKind::Single, &TParams::ConstBiasPolarity, nullptr, true},
    {"EQ 1 Freq", TSettingKind::Band, nullptr, &TParams::EqFreq, false},
    {"EQ 1 Gain", TSettingKind::Band, nullptr, &TParams::EqGain, false},
    {"EQ 1 Q", TSettingKind::Band, nullptr, &TParams::EqQ, false},
    {"EQ 2 Freq", TSettingKind::Band, nullptr, &TParams::EqFreq, false},
    {"EQ 2 Gain", TSettingKind::Band, nullptr, &TParams::EqGain, false},
    {"EQ 2 Q", TSettingKind::Band, nullptr, &TParams::EqQ, false},
    {"EQ 3 Freq", TSettingKind::Band, nullptr, &TParams::EqFreq, false},
    {"EQ 3 Gain", TSettingKind::Band, nullptr, &TParams::EqGain, false},
    {"EQ 3 Q", TSettingKind::Band, nullptr, &TParams::EqQ, false},
    {"EQ 4 Freq", TSettingKind::Band, nullptr, &TParams::EqFreq, false},
    {"EQ 4 Gain", TSettingKind::Band, nullptr, &TParams::EqGain, false},
    {"EQ 4 Q", TSettingKind::Band, nullptr, &TParams::EqQ, false},
    {"Dry Gain", TSettingKind::Single, &TParams::DryGain, nullptr, false},
};

// Coefficient set of each band; band 1 also has the post-filter with the opposite gain.
constexpr TBiquadCoefs TParams::*kBandCoefs[kEqBandCount] = {&TParams::Band1Pre, &TParams::Band2, &TParams::Band3,
                                                             &TParams::Band4};

constexpr double kFadeOutSeconds = 0.07;
constexpr double kFadeInSeconds = 0.05;
constexpr double kTwoPiTimesHighPassHz = 75.39822368615503;  // 2 pi * 12 Hz
constexpr double kHighPassQTimesTwo = 1.44;                  // Q = 0.72

// A setting that is not a number (or infinite) would poison every sample after it.
double SanitizedSetting(float value) { return std::isfinite(value) ? static_cast<double>(value) : 0.0; }

bool IsBand(int32_t band) { return band >= 0 && band < kEqBandCount; }

int32_t FadeLength(int32_t rate, double seconds) {
  // To nearest, halves to even (the default rounding mode).
  return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(rate * seconds)));
}

}  // namespace

TArdentwerker::TArdentwerker(int32_t rate)
    : TStandaloneEffect(kBucketCount), FLeft(rate), FRight(rate), FLoopEncoding(ProcessorLoopEncoding()) {
  RegisterSettings();
  SetSampleRate(rate);
}

TArdentwerker::~TArdentwerker() = default;

void TArdentwerker::RegisterSettings() {
  for (const TSettingRow& row : kSettings) {
    const TSettingRow* r = &row;
    switch (row.Kind) {
      case TSettingKind::Single:
        RegisterParam(
            row.Name, [this, r](int32_t) { return static_cast<float>(FCurrent.*(r->Field)); },
            [this, r](int32_t, float value) { StoreSetting(r->Field, value, r->Fade); });
        break;
      case TSettingKind::Shift:
        RegisterParam(
            row.Name, [this](int32_t) { return static_cast<float>(FCurrent.Shift); },
            [this](int32_t, float value) { StoreShift(value); });
        break;
      case TSettingKind::Band:
        RegisterParam(
            row.Name, [this, r](int32_t band) { return ReadEq(r->BandField, band); },
            [this, r](int32_t band, float value) { StoreEq(r->BandField, band, value); });
        break;
    }
  }
}

// The setters commit even when the value is unchanged: applying the active model again must
// still go through a fade. They hold the write lock while storing too, so that two parameter
// threads (host automation and the editor) cannot interleave inside the current block.
void TArdentwerker::StoreSetting(double TArdentwerkerParams::*field, float value, bool fade) {
  TWriteGuard guard(FParamLock);
  FCurrent.*field = SanitizedSetting(value);
  Commit(fade);
}

void TArdentwerker::StoreShift(float value) {
  TWriteGuard guard(FParamLock);
  FCurrent.Shift = SanitizedSetting(value);
  FCurrent.ShiftSquared = FCurrent.Shift * FCurrent.Shift;
  Commit(true);
}

// An index outside the four bands is ignored rather than clamped: it must not move another band.
void TArdentwerker::StoreEq(double (TArdentwerkerParams::*field)[kEqBandCount], int32_t band, float value) {
  if (!IsBand(band)) return;
  TWriteGuard guard(FParamLock);
  (FCurrent.*field)[band] = SanitizedSetting(value);
  UpdateBand(band);
}

float TArdentwerker::ReadEq(const double (TArdentwerkerParams::*field)[kEqBandCount], int32_t band) const {
  return IsBand(band) ? static_cast<float>((FCurrent.*field)[band]) : 0.0f;
}

void TArdentwerker::SetSampleRate(int32_t rate) {
  FRate = rate > 0 ? rate : 1;
  FLeft.SetSampleRate(FRate);
  FRight.SetSampleRate(FRate);
  UpdateFadeLengths();
  UpdateHighPass();
  for (int32_t band = 0; band < kEqBandCount; ++band) UpdateBand(band);
  Reset();
}

void TArdentwerker::Reset() {
  FLeft.Clear();
  FRight.Clear();
  Restart();
}

// The RMS window takes the working settings' length here too, not only at a switch: a host that
// changes the rate or suspends before the first block would otherwise leave the window at the
// length it was created with until some later change, and the same settings would sound
// different depending on the host's call order. Settings without an RMS time (no model applied
// yet, at creation) keep the window the channel has.
void TArdentwerker::Restart() {
  {
    TWriteGuard guard(FParamLock);
    FWorking = FCurrent;
    FChanged = false;
  }
  if (FWorking.RmsTime > 0.0)
    for (TChannel* channel : {&FLeft, &FRight}) channel->SetRmsTime(FWorking.RmsTime);
  StartFadeIn();
}

double TArdentwerker::Level(bool stereo) const {
  const double left = FLeft.SumSquares * FLeft.InvWindow;
  const double louder = stereo ? std::max(left, FRight.SumSquares * FRight.InvWindow) : left;
  return std::sqrt(std::max(0.0, louder));
}

void TArdentwerker::UpdateFadeLengths() {
  FFadeOutLength = FadeLength(FRate, kFadeOutSeconds);
  FFadeOutStep = 1.0 / FFadeOutLength;
  FFadeInLength = FadeLength(FRate, kFadeInSeconds);
  FFadeInStep = 1.0 / FFadeInLength;
}

void TArdentwerker::UpdateHighPass() {
  const double w0 = kTwoPiTimesHighPassHz / FRate;
  const double c = std::cos(w0);
  const double alpha = std::sin(w0) / kHighPassQTimesTwo;
  const double a0 = 1.0 + alpha;
  TWriteGuard guard(FParamLock);
  TBiquadCoefs& hp = FCurrent.HighPass;
  hp.b0 = (1.0 + c) / 2.0 / a0;
  hp.b1 = -(1.0 + c) / a0;
  hp.b2 = hp.b0;
  hp.a1 = -2.0 * c / a0;
  hp.a2 = (1.0 - alpha) / a0;
  Commit(true);
}

// Band 1 boosts before the curves and cuts by the same amount after them: it changes which
// frequencies drive the curves harder without changing the linear response.
void TArdentwerker::UpdateBand(int32_t band) {
  TWriteGuard guard(FParamLock);
  const double freq = FCurrent.EqFreq[band];
  const double bandwidth = FCurrent.EqQ[band];
  const double gain = FCurrent.EqGain[band];
  TBiquadCoefs coefs = TBiquadCoefs::PassThrough();
  TBiquadCoefs inverse = TBiquadCoefs::PassThrough();
  if (PeakingIsActive(FRate, freq, bandwidth)) {
    const TPeakingShape shape = PeakingShape(FRate, freq, bandwidth);
    coefs = PeakingCoefs(shape, PeakingAmplitude(gain));
    inverse = PeakingCoefs(shape, PeakingAmplitude(-gain));
    // A design that overflowed would fill the filter memories with NaN for good.
    if (!CoefsAreFinite(coefs) || !CoefsAreFinite(inverse)) coefs = inverse = TBiquadCoefs::PassThrough();
  }
  FCurrent.*kBandCoefs[band] = coefs;
  if (band == 0) FCurrent.Band1Post = inverse;
  Commit(false);
}

void TArdentwerker::Commit(bool fade) {
  TWriteGuard guard(FParamLock);
  FStaging = FCurrent;
  FChanged = true;
  if (!FFadeRequested) FFadeRequested = fade;
}

void TArdentwerker::StartFadeOut() {
  for (TChannel* channel : {&FLeft, &FRight}) {
    channel->FadeCount = FFadeOutLength;
    channel->FadeStep = -channel->FadeGain * FFadeOutStep;
    channel->FadingIn = false;
  }
}

// The curves make a bias offset on their own. Started from cleared memories, the chain would
// carry it into the 12 Hz high-pass as a step that thumps through the fade-in; started at rest,
// the offset already sits in the level window and the filters. The resting state is worked out
// rather than run into: running the chain until it settles takes a quarter second of samples
// or more, far more than one block can afford.
void TArdentwerker::SettleOnSilence() {
  const TRestingState rest = RestingState(FWorking, SaturationConstants(FWorking));
  SettleAtRest(FLeft, rest);
  SettleAtRest(FRight, rest);
}

void TArdentwerker::StartFadeIn() {
  SettleOnSilence();
  for (TChannel* channel : {&FLeft, &FRight}) {
    channel->FadeCount = FFadeInLength;
    channel->FadeStep = FFadeInStep;
    channel->FadeGain = 0.0;
    channel->FadingIn = true;
  }
}

bool TArdentwerker::ProcessStereo(const TEngineBlock& block) { return ProcessBlock(block, true); }

bool TArdentwerker::ProcessMono(const TEngineBlock& block) { return ProcessBlock(block, false); }

bool TArdentwerker::ProcessBlock(const TEngineBlock& block, bool stereo) {
  TakeStagedSettings();
  const int32_t n = std::max<int32_t>(block.SampleFrames, 0);
  bool ranAway = false;
  if (FadeOutRunning() && FLeft.FadeCount <= n) {
    // The fade-out ends within this block: the pending settings take over at silence.
    const int32_t first = FLeft.FadeCount;
    ranAway = RunSegment(block, 0, first, stereo);
    SwitchToPending();
    ranAway |= RunSegment(block, first, n - first, stereo);
  } else {
    ranAway = RunSegment(block, 0, n, stereo);
  }
  if (ranAway) RecoverFromRunaway(block, stereo);
  return ranAway;
}

// Takes a change committed since the last block. A change with a fade waits in the pending
// block behind a fade-out (a running one simply continues); one without a fade applies at
// once, unless a fade-out is running, in which case it joins the pending settings.
void TArdentwerker::TakeStagedSettings() {
  // A parameter thread holds the write lock: its change is taken at the next block.
  const TTryReadGuard guard(FParamLock);
  if (!guard.Held() || !FChanged) return;
  FChanged = false;
  if (FFadeRequested) {
    FPending = FStaging;
    if (!FadeOutRunning()) StartFadeOut();
  } else if (FadeOutRunning()) {
    FPending = FStaging;
  } else {
    FWorking = FStaging;
  }
  FFadeRequested = false;
}

bool TArdentwerker::RunSegment(const TEngineBlock& block, int32_t offset, int32_t length, bool stereo) {
  if (length <= 0) return false;
  const TSaturationConstants constants = SaturationConstants(FWorking);
  if (stereo && block.Resampling != nullptr) {
    return ProcessChannelPairResampled(FLeft, FRight, FWorking, constants, length, block.Outputs[0] + offset,
                                       block.Outputs[1] + offset, *block.Resampling, offset, FLoopEncoding);
  }
  if (stereo) {
    return ProcessChannelPair(FLeft, FRight, FWorking, constants, length, block.Inputs[0] + offset,
                              block.Inputs[1] + offset, block.Outputs[0] + offset, block.Outputs[1] + offset,
                              FLoopEncoding);
  }
  return ProcessChannel(FLeft, FWorking, constants, length, block.Inputs[0] + offset, block.Outputs[0] + offset,
                        FLoopEncoding);
}

// At the end of a fade-out, at silence: the pending settings become the working ones, the RMS
// window takes their length, the signal state starts afresh (at rest) and the output fades in.
void TArdentwerker::SwitchToPending() {
  FWorking = FPending;
  StartAfresh();
}

void TArdentwerker::StartAfresh() {
  for (TChannel* channel : {&FLeft, &FRight}) channel->SetRmsTime(FWorking.RmsTime);
  StartFadeIn();
}

// The curves ran away (every gain near its top and a hot input): the block is meaningless, so
// it is replaced by silence and the engine starts afresh with a fade-in, as after a suspend.
// Settings waiting for a fade-out that now will not end are taken at once.
void TArdentwerker::RecoverFromRunaway(const TEngineBlock& block, bool stereo) {
  const int32_t n = block.SampleFrames;
  std::fill(block.Outputs[0], block.Outputs[0] + n, 0.0f);
  if (stereo) std::fill(block.Outputs[1], block.Outputs[1] + n, 0.0f);
  if (FadeOutRunning()) FWorking = FPending;
  StartAfresh();
}
