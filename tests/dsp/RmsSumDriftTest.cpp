// The level detector keeps a running sum of the squares in its window: each sample adds the new
// square and takes away the oldest one. Over a long session the running sum must stay the sum
// of what the window holds. Ten minutes of audio at 44.1 kHz (KESTRUM_LONG_RUN_SECONDS) through
// the whole chain, with the EQ slowly swept, the model changed every half minute for the first
// four minutes and then six minutes without a setting that restarts the detector, with loud
// passages, fades and silence; at every checkpoint each channel's running sum is compared with
// a fresh sum of its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/Ardentwerker.h"
#include "effect/ProcessDriver.h"
#include "tests/effect/EngineSettingByName.h"
#include "params/VSTParameterHost.h"
#include "tests/effect/ProcessDriverTestAccess.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;

double LongRunSeconds() {
  const char* text = std::getenv("KESTRUM_LONG_RUN_SECONDS");
  const double seconds = text ? std::strtod(text, nullptr) : 0.0;
  return seconds > 0.0 && std::isfinite(seconds) ? seconds : 600.0;
}

double FreshWindowSum(const TChannel& channel) {
  double sum = 0.0;
  for (int32_t i = 0; i < channel.WindowLength; ++i) sum += channel.Ring[static_cast<size_t>(i)];
  return sum;
}

// Largest difference between running and fresh sum, relative to the fresh sum.
double RelativeDrift(const TChannel& channel) {
  const double fresh = FreshWindowSum(channel);
  return std::fabs(channel.SumSquares - fresh) / std::max(fresh, 1e-300);
}

// Programme with loud bursts, a fade and silence in every 20 seconds.
double InputLevel(double t) {
  const double inCycle = std::fmod(t, 20.0);
  if (inCycle < 3.0) return 1.0;                        // full scale
  if (inCycle < 4.0) return 8.0;                        // +18 dB over full scale
  if (inCycle < 12.0) return 0.3;                       // programme
  if (inCycle < 16.0) return 0.3 * (16.0 - inCycle) / 4.0;  // fading out
  return 0.0;                                           // digital silence
}

TEST(RmsSumDrift, RunningSumStaysTheSumOfTheWindowOverALongSession) {
  TProcessDriver driver(kRate, kBlock);
  const TArdentwerkerTestAccess engine = Inspect(Inspect(driver).Engine());

  const float gains[4] = {6.0f, -4.0f, 9.0f, 3.0f};
  SetByName(driver, "Drive", 0, 9.0f);
  SetByName(driver, "Out Gain", 0, -3.0f);
  SetByName(driver, "Dry Gain", 0, -100.0f);
  for (int32_t band = 0; band < 4; ++band) {
    const std::string prefix = "EQ " + std::to_string(band + 1);
    SetByName(driver, prefix + " Gain", band, gains[band]);
    SetByName(driver, prefix + " Q", band, 1.0f);
  }
  driver.SetFrFreq(2517.0);
  driver.SetFrGain(0.0);
  driver.SetFrBandwidth(0.0);
  driver.ApplyModel(0);
  driver.Restart();

  const long blocks = std::max(40L, std::lround(LongRunSeconds() * kRate / kBlock));
  const long blocksPerSecond = std::lround(static_cast<double>(kRate) / kBlock);
  const long checkpointEvery = 30 * blocksPerSecond;
  std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  uint32_t noise = 1;
  int64_t position = 0;
  double worst = 0.0;
  int model = 0;

  for (long block = 0; block < blocks; ++block) {
    const double t = static_cast<double>(position) / kRate;
    if (block > 0 && block % checkpointEvery == 0) {
      // Before any change at this point: the detector's state as the last blocks left it.
      for (const TChannel* channel : {&engine.LeftChannel(), &engine.RightChannel()}) {
        const double drift = RelativeDrift(*channel);
        worst = std::max(worst, drift);
        ASSERT_LT(drift, 1e-6) << "at " << t << " s: running sum " << channel->SumSquares << ", window "
                               << FreshWindowSum(*channel);
      }
      if (t < 240.0) {
        model = (model + 4) % 9;
        driver.ApplyModel(model);
      }
    }
    // The EQ frequencies sweep slowly; they never restart the detector.
    for (int32_t band = 0; band < 4; ++band) {
      const double period = 40.0 + 23.0 * band;
      const double hz = 100.0 * std::pow(60.0, 0.5 + 0.5 * std::sin(2.0 * kPi * t / period + band));
      SetByName(driver, "EQ " + std::to_string(band + 1) + " Freq", band, static_cast<float>(hz));
    }

    const double level = InputLevel(t);
    for (int32_t i = 0; i < kBlock; ++i) {
      const double s = static_cast<double>(position + i) / kRate;
      noise = noise * 1664525u + 1013904223u;
      const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.1;
      inL[static_cast<size_t>(i)] = static_cast<float>(level * (0.8 * std::sin(2.0 * kPi * 97.0 * s) + n));
      inR[static_cast<size_t>(i)] = static_cast<float>(level * (0.8 * std::sin(2.0 * kPi * 1510.0 * s) - n));
    }
    TVSTEffectOnProcessRecord record{};
    record.Inputs[0] = inL.data();
    record.Inputs[1] = inR.data();
    record.Outputs[0] = outL.data();
    record.Outputs[1] = outR.data();
    record.SampleFrames = kBlock;
    record.Replacing = -1;
    driver.ProcessStereo(record);
    position += kBlock;
    for (int32_t i = 0; i < kBlock; ++i) {
      ASSERT_TRUE(std::isfinite(outL[static_cast<size_t>(i)]) && std::isfinite(outR[static_cast<size_t>(i)]))
          << "at " << t << " s";
    }
  }
  for (const TChannel* channel : {&engine.LeftChannel(), &engine.RightChannel()}) {
    const double drift = RelativeDrift(*channel);
    worst = std::max(worst, drift);
    EXPECT_LT(drift, 1e-6) << "at the end: running sum " << channel->SumSquares << ", window "
                           << FreshWindowSum(*channel);
  }
  std::printf("largest relative difference between running and fresh window sum: %g\n", worst);
}

}  // namespace
