// The model table and its application to the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/Ardentwerker.h"
#include "dsp/SaturationModels.h"

namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const TModelSetting* FindSetting(const TSaturationModel& model, const std::string& name) {
  for (const TModelSetting& setting : model.Settings)
    if (SettingName(setting) == name) return &setting;
  return nullptr;
}

// Runs silence until the engine has no fade running and no change waiting.
void RunUntilIdle(TArdentwerker& engine) {
  std::vector<float> buffer(512, 0.0f);
  TEngineBlock block;
  block.Inputs[0] = block.Inputs[1] = block.Outputs[0] = block.Outputs[1] = buffer.data();
  block.SampleFrames = 512;
  for (int guard = 0; guard < 100 && (engine.LeftChannel().FadeCount > 0 || engine.Changed()); ++guard)
    engine.ProcessStereo(block);
}

}  // namespace

TEST(SaturationModelTable, NamesOrderAndLayout) {
  const char* names[] = {"Classic", "Crisp", "Hard", "Magic Dust", "Soft", "Solid", "Warm", "Tube 1", "Tube 2"};
  ASSERT_EQ(ModelCount, 9);
  for (int32_t i = 0; i < ModelCount; ++i) {
    EXPECT_EQ(ModelName(i), names[i]);
    std::vector<std::string> used;
    for (int32_t e = 0; e < kModelSettingCount; ++e) {
      const std::string name = SettingName(ModelTable[i].Settings[e]);
      if (e < 10) used.push_back(name);
      else EXPECT_TRUE(name.empty()) << names[i] << " entry " << e;
    }
    EXPECT_TRUE(std::is_sorted(used.begin(), used.end())) << names[i];
    EXPECT_EQ(used, (std::vector<std::string>{"Bias Mix", "Bias Mix 2", "Buffer Gain", "Const Bias",
                                              "Const Bias Polarity", "Curvature", "Curve Mix", "Make-Up Gain",
                                              "RMS Time", "Shift"}))
        << names[i];
  }
  EXPECT_EQ(ModelName(-3), "Classic");
  EXPECT_EQ(ModelName(40), "Tube 2");
}

TEST(SaturationModelTable, ValuesAreTheExactFloats) {
  const TSaturationModel& classic = ModelTable[0];
  EXPECT_EQ(Bits(FindSetting(classic, "Bias Mix")->Value), 0x3e5247edu);
  EXPECT_EQ(Bits(FindSetting(classic, "Curvature")->Value), 0x47db24ecu);
  EXPECT_EQ(Bits(FindSetting(classic, "Make-Up Gain")->Value), 0xc11ed289u);
  EXPECT_EQ(Bits(FindSetting(classic, "RMS Time")->Value), 0x3c985f07u);
  EXPECT_EQ(Bits(FindSetting(classic, "Shift")->Value), 0x443b5a4cu);
  EXPECT_EQ(Bits(FindSetting(classic, "Buffer Gain")->Value), 0xbcebedfau);
  EXPECT_EQ(Bits(FindSetting(ModelTable[5], "Bias Mix")->Value), 0x35210fb0u);    // Solid, 6e-07
  EXPECT_EQ(Bits(FindSetting(ModelTable[6], "Const Bias")->Value), 0x3727c5acu);  // Warm, 1e-05
  EXPECT_EQ(Bits(FindSetting(ModelTable[8], "Shift")->Value), 0x4493ddd8u);       // Tube 2
  EXPECT_EQ(Bits(FindSetting(ModelTable[8], "Curve Mix")->Value), 0x40aadd20u);
  // Polarity is the sign of the constant bias: the first four models push up, the rest down.
  for (int32_t i = 0; i < ModelCount; ++i)
    EXPECT_EQ(FindSetting(ModelTable[i], "Const Bias Polarity")->Value, i < 4 ? 1.0f : -1.0f) << ModelName(i);
}

TEST(SaturationModelApply, SetsEveryModelSettingAndNoUserSetting) {
  TArdentwerker engine(88200);
  engine.SetParam("Drive", 0, 7.0f);
  engine.SetParam("Out Gain", 0, -2.0f);
  engine.SetParam("EQ 3 Gain", 2, 4.5f);
  engine.SetParam("EQ 3 Freq", 2, 2500.0f);
  engine.SetParam("Dry Gain", 0, -18.0f);
  for (int32_t i = 0; i < ModelCount; ++i) {
    ApplySaturationModel(engine, i);
    for (int32_t e = 0; e < 10; ++e) {
      const TModelSetting& setting = ModelTable[i].Settings[e];
      EXPECT_EQ(engine.FindParam(SettingName(setting))->Getter(0), setting.Value)
          << ModelName(i) << " " << SettingName(setting);
    }
    const double shift = FindSetting(ModelTable[i], "Shift")->Value;
    EXPECT_EQ(engine.CurrentParams().ShiftSquared, shift * shift);
    EXPECT_EQ(engine.CurrentParams().Drive, 7.0);
    EXPECT_EQ(engine.CurrentParams().OutGain, -2.0);
    EXPECT_EQ(engine.CurrentParams().EqGain[2], 4.5);
    EXPECT_EQ(engine.CurrentParams().EqFreq[2], 2500.0);
    EXPECT_EQ(engine.CurrentParams().DryGain, -18.0);
  }
}

TEST(SaturationModelApply, IndexesOutsideTheTableAreClamped) {
  TArdentwerker engine(88200);
  ApplySaturationModel(engine, -1);
  EXPECT_EQ(engine.CurrentParams().Shift, static_cast<double>(749.4109f));
  ApplySaturationModel(engine, 12);
  EXPECT_EQ(engine.CurrentParams().Shift, static_cast<double>(1182.9326f));
  EXPECT_EQ(engine.CurrentParams().RmsTime, static_cast<double>(0.0298f));
}

TEST(SaturationModelApply, ActiveModelAppliedAgainStillFades) {
  TArdentwerker engine(88200);
  ApplySaturationModel(engine, 0);
  engine.Restart();
  engine.SetParam("Dry Gain", 0, -100.0f);  // takes the request left by creation
  RunUntilIdle(engine);
  ASSERT_FALSE(engine.FadeRequested());
  ASSERT_LE(engine.LeftChannel().FadeCount, 0);

  ApplySaturationModel(engine, 0);
  EXPECT_TRUE(engine.FadeRequested());
  std::vector<float> buffer(64, 0.0f);
  TEngineBlock block;
  block.Inputs[0] = block.Outputs[0] = buffer.data();
  block.SampleFrames = 64;
  engine.ProcessMono(block);
  EXPECT_FALSE(engine.LeftChannel().FadingIn);
  EXPECT_EQ(engine.LeftChannel().FadeCount, engine.FadeOutLength() - 64);
}

TEST(SaturationModelApply, ReleasesTheLockAndTakesItAgainInside) {
  TArdentwerker engine(88200);
  {
    // A caller that already holds the write lock (a chunk load) may apply a model.
    TWriteGuard outer(engine.ParamLock());
    ApplySaturationModel(engine, 3);
    EXPECT_TRUE(engine.ParamLock().IsWriter());
  }
  EXPECT_FALSE(engine.ParamLock().IsWriter());
  EXPECT_TRUE(engine.ParamLock().TryBeginWrite());
  engine.ParamLock().EndWrite();
  EXPECT_EQ(engine.CurrentParams().Curvature, static_cast<double>(49203.953f));
}
