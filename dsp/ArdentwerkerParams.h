// TArdentwerkerParams: one complete set of the saturation engine's settings, with the filter
// coefficients derived from them. The engine keeps four of these (current, staging, pending,
// working) and hands whole copies from the parameter thread to the audio thread.
#pragma once

#include "dsp/Biquad.h"

constexpr int kEqBandCount = 4;

struct TArdentwerkerParams {
  double Drive = 0.0;              // input gain, dB
  double OutGain = 0.0;            // output gain, dB
  double MakeUpGain = 0.0;         // dB
  double BufferGain = 0.0;         // dB of extra make-up per dB of positive drive
  double DryGain = 0.0;            // dB; -50 or below means no dry signal
  double RmsTime = 0.0;            // RMS window, seconds
  double BiasMix = 0.0;            // bias per unit of RMS level
  double BiasMix2 = 0.0;           // coefficient of the squared RMS term of the bias
  double CurveMix = 0.0;           // how strongly the RMS level flattens the curve
  double Shift = 0.0;              // knee position of the curve
  double ShiftSquared = 0.0;       // Shift * Shift, kept by the Shift setter
  double Curvature = 0.0;          // strength of the curve
  double ConstBias = 0.0;          // constant bias, scaled by the linear drive
  double ConstBiasPolarity = 0.0;  // +1 or -1
  TBiquadCoefs HighPass;           // 12 Hz output high-pass
  double EqFreq[kEqBandCount] = {};  // Hz
  double EqGain[kEqBandCount] = {};  // dB
  double EqQ[kEqBandCount] = {};     // bandwidth in octaves
  // Band 1 boosts before the curves and cuts after them (Band1Post); bands 2 to 4 sit between
  // the two stages.
  TBiquadCoefs Band1Pre, Band2, Band3, Band4, Band1Post;
};
