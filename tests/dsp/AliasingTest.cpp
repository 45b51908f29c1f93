// Why the engine runs at twice the host rate: the curves make harmonics far above the host's
// Nyquist frequency, and at the host rate they fold back into the audio band as inharmonic
// tones. A high tone is saturated once directly at the host rate and once between the 2x
// up-sampler and down-sampler, and the folded energy of both is compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/Ardentwerker.h"
#include "dsp/HalfBandFilter.h"
#include "dsp/SaturationModels.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kHostRate = 44100;
constexpr int kToneHz = 15000;
constexpr int kBlock = 512;

// Power of one whole-hertz frequency over exactly one second of samples (Goertzel).
double BinPower(const std::vector<float>& x, std::size_t first, int hz) {
  const double coef = 2.0 * std::cos(2.0 * kPi * hz / kHostRate);
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = first; i < first + kHostRate; ++i) {
    const double s0 = x[i] + coef * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coef * s1 * s2;
}

// Where the harmonics 2 to 12 of the tone land after folding at the host rate. None of them
// is the tone itself or DC, and a saturator without aliasing puts nothing there.
std::vector<int> AliasFrequencies() {
  std::vector<int> result;
  for (int k = 2; k <= 12; ++k) {
    const int wrapped = (k * kToneHz) % kHostRate;
    result.push_back(wrapped <= kHostRate / 2 ? wrapped : kHostRate - wrapped);
  }
  return result;
}

std::vector<float> Tone(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * kToneHz * i / kHostRate));
  return x;
}

// "Classic" driven hard, wet signal only, flat bands.
void DriveHard(TArdentwerker& engine) {
  ApplySaturationModel(engine, 0);
  engine.SetParam("Drive", 0, 12.0f);
  engine.SetParam("Dry Gain", 0, -100.0f);
  for (int32_t band = 0; band < 4; ++band) {
    engine.SetParam("EQ " + std::to_string(band + 1) + " Freq", band, 1000.0f);
    engine.SetParam("EQ " + std::to_string(band + 1) + " Q", band, 1.0f);
  }
  engine.Restart();
}

void ProcessMono(TArdentwerker& engine, float* samples, int32_t n) {
  TEngineBlock block;
  block.Inputs[0] = block.Outputs[0] = samples;
  block.SampleFrames = n;
  engine.ProcessMono(block);
}

std::vector<float> SaturateAtHostRate(const std::vector<float>& in) {
  TArdentwerker engine(kHostRate);
  DriveHard(engine);
  std::vector<float> out = in;
  for (std::size_t i = 0; i < out.size(); i += kBlock) ProcessMono(engine, out.data() + i, kBlock);
  return out;
}

// Zero insertion (the sample doubled to keep its level) and the half-band filter up; the
// half-band filter and every other sample down.
std::vector<float> SaturateOversampled(const std::vector<float>& in) {
  TArdentwerker engine(2 * kHostRate);
  DriveHard(engine);
  THalfBandFilter up, down;
  std::vector<float> high(2 * kBlock);
  std::vector<float> out(in.size());
  for (std::size_t start = 0; start < in.size(); start += kBlock) {
    for (int i = 0; i < kBlock; ++i) {
      high[2 * i] = static_cast<float>(up.Process(2.0 * in[start + i]));
      high[2 * i + 1] = static_cast<float>(up.Process(0.0));
    }
    ProcessMono(engine, high.data(), 2 * kBlock);
    for (int i = 0; i < kBlock; ++i) {
      out[start + i] = static_cast<float>(down.Process(high[2 * i]));
      down.Process(high[2 * i + 1]);
    }
  }
  return out;
}

// Folded energy at each alias frequency relative to the tone, over the second second (after
// the fade-in and the settling of the RMS window and the high-pass).
std::vector<double> AliasPowers(const std::vector<float>& out) {
  const std::size_t first = kHostRate;
  const double tone = BinPower(out, first, kToneHz);
  std::vector<double> result;
  for (int hz : AliasFrequencies()) result.push_back(BinPower(out, first, hz) / tone);
  return result;
}

double Db(double power) { return 10.0 * std::log10(power); }

double TotalDb(const std::vector<double>& powers) {
  double total = 0.0;
  for (double p : powers) total += p;
  return Db(total);
}

}  // namespace

// Measured (Classic, Drive +12 dB, a 15 kHz tone at half full scale): the folded harmonics
// 2 to 12 total -30.7 dB against the tone at the host rate and -58.7 dB oversampled, 28 dB
// less. At 2x the folds of harmonics 2 to 4 (14.1, 0.9 and 15.9 kHz, the strongest) drop by
// 59 to 65 dB; what remains is harmonics 5 and up, which fold at twice the rate as well
// (75 kHz to 13.2 kHz, -59 dB).
TEST(Aliasing, OversamplingRemovesTheStrongFoldsOfTheCurve) {
  const std::vector<float> tone = Tone(2 * kHostRate + kBlock - (2 * kHostRate) % kBlock);
  const std::vector<double> direct = AliasPowers(SaturateAtHostRate(tone));
  const std::vector<double> oversampled = AliasPowers(SaturateOversampled(tone));

  EXPECT_GT(TotalDb(direct), -40.0);  // the curve does alias at the host rate
  EXPECT_LT(TotalDb(oversampled), TotalDb(direct) - 20.0);
  for (int k = 2; k <= 4; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 2);
    EXPECT_LT(Db(oversampled[i]), Db(direct[i]) - 50.0) << "harmonic " << k;
  }
  RecordProperty("alias_direct_db", std::to_string(TotalDb(direct)));
  RecordProperty("alias_oversampled_db", std::to_string(TotalDb(oversampled)));
}
