// The model table and its application to the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/Ardentwerker.h"
#include "dsp/SaturationModels.h"
#include "tests/dsp/DspTestAccess.h"

namespace {

// Returns a setting's float value as its raw bit pattern, so the checks below compare exact bits
// and not rounded decimals; memcpy reads the bits without casting the float pointer. When no
// setting of the model has that name it answers 0, which fails every comparison below.
uint32_t Bits(const TSaturationModel& model, const std::string& name) {
  for (const TModelSetting& setting : model.Settings) {
    if (SettingName(setting) != name) continue;
    uint32_t bits;
    std::memcpy(&bits, &setting.Value, sizeof bits);
    return bits;
  }
  return 0;
}

}  // namespace

TEST(SaturationModelTable, NamesOrderAndExactValues) {
  // Expected model names in table order: index i of this array must equal ModelName(i).
  const char* names[] = {"Classic", "Crisp", "Hard", "Magic Dust", "Soft", "Solid", "Warm", "Tube 1", "Tube 2"};
  // The ten setting names each model lists first, in the order the table stores them; every entry
  // from the eleventh up to kModelSettingCount must have an empty name.
  const std::vector<std::string> settings = {"Bias Mix",  "Bias Mix 2", "Buffer Gain",  "Const Bias", "Const Bias Polarity",
                                             "Curvature", "Curve Mix",  "Make-Up Gain", "RMS Time",   "Shift"};
  ASSERT_EQ(ModelCount, 9);
  for (int32_t i = 0; i < ModelCount; ++i) {
    EXPECT_EQ(ModelName(i), names[i]);
    for (int32_t e = 0; e < kModelSettingCount; ++e)
      EXPECT_EQ(SettingName(ModelTable[i].Settings[e]), e < 10 ? settings[e] : "") << names[i] << " entry " << e;
  }
  // Checks that the expected setting order is alphabetical.
  EXPECT_TRUE(std::is_sorted(settings.begin(), settings.end()));
  // ModelName clamps its index: -3 gives the first model and 40 the last.
  EXPECT_EQ(ModelName(-3), "Classic");
  EXPECT_EQ(ModelName(40), "Tube 2");

  // The values are compared as exact bits; the decimals beside them only help a reader.
  EXPECT_EQ(Bits(ModelTable[0], "Bias Mix"), 0x3e5247edu);      // 0.2053525
  EXPECT_EQ(Bits(ModelTable[0], "Curvature"), 0x47db24ecu);     // 112201.84
  EXPECT_EQ(Bits(ModelTable[0], "Make-Up Gain"), 0xc11ed289u);  // -9.9264
  EXPECT_EQ(Bits(ModelTable[0], "RMS Time"), 0x3c985f07u);      // 0.0186
  EXPECT_EQ(Bits(ModelTable[0], "Shift"), 0x443b5a4cu);         // 749.4109
  EXPECT_EQ(Bits(ModelTable[5], "Bias Mix"), 0x35210fb0u);      // Solid, 6e-07
  EXPECT_EQ(Bits(ModelTable[6], "Const Bias"), 0x3727c5acu);    // Warm, 1e-05
  EXPECT_EQ(Bits(ModelTable[8], "Curve Mix"), 0x40aadd20u);     // Tube 2, 5.339493
  // The first four models push the bias up, the rest down.
  for (int32_t i = 0; i < ModelCount; ++i)
    EXPECT_EQ(Bits(ModelTable[i], "Const Bias Polarity"), i < 4 ? 0x3f800000u : 0xbf800000u) << names[i];
}

TEST(SaturationModelApply, SetsTheModelSettingsAndNoUserSetting) {
  TArdentwerker engine(88200);
  engine.SetParam("Drive", 0, 7.0f);
  engine.SetParam("EQ 3 Gain", 2, 4.5f);
  engine.SetParam("Dry Gain", 0, -18.0f);
  // Snapshot taken before any model is applied, so the loop can show that no user setting, nor the
  // coefficient derived from one, moves.
  const TArdentwerkerParams before = Inspect(engine).CurrentParams();
  // Each index after one that selects another model; outside the table it is clamped.
  for (int32_t i : {-1, 9, 3, 12, 0, 1, 2, 4, 5, 6, 7, 8, -40}) {
    // After each apply, every one of the ten named settings must read back, through FindParam's
    // getter, the value the clamped table entry holds.
    ApplySaturationModel(engine, i);
    const TSaturationModel& model = ModelTable[std::clamp(i, 0, ModelCount - 1)];
    for (int32_t e = 0; e < 10; ++e)
      EXPECT_EQ(engine.FindParam(SettingName(model.Settings[e]))->Getter(0), model.Settings[e].Value) << i << " " << e;
    // Entry 9 is "Shift" in the expected order, and the engine keeps its square as a double: for
    // Classic, 749.4109 squared.
    const double shift = model.Settings[9].Value;
    EXPECT_EQ(Inspect(engine).CurrentParams().ShiftSquared, shift * shift);
    // Drive, Out Gain, EQ 3 Gain with its derived Band3 coefficient, and Dry Gain were set before
    // the loop and must not change.
    EXPECT_EQ(Inspect(engine).CurrentParams().Drive, before.Drive);
    EXPECT_EQ(Inspect(engine).CurrentParams().OutGain, before.OutGain);
    EXPECT_EQ(Inspect(engine).CurrentParams().EqGain[2], before.EqGain[2]);
    EXPECT_EQ(Inspect(engine).CurrentParams().Band3.b0, before.Band3.b0);
    EXPECT_EQ(Inspect(engine).CurrentParams().DryGain, before.DryGain);
  }
}

TEST(SaturationModelApply, TheActiveModelAppliedAgainStillFades) {
  TArdentwerker engine(88200);
  ApplySaturationModel(engine, 0);
  engine.Restart();
  std::vector<float> silence(512, 0.0f);
  TEngineBlock block;
  block.Inputs[0] = block.Outputs[0] = silence.data();
  block.SampleFrames = 512;
  engine.SetParam("Dry Gain", 0, -100.0f);  // takes the fade request left by creation
  // Forty blocks of 512 silent samples, 20480 in all, let the pending fade run out, so no fade is
  // requested and FadeCount is at zero or below.
  for (int b = 0; b < 40; ++b) engine.ProcessMono(block);
  ASSERT_FALSE(Inspect(engine).FadeRequested());
  ASSERT_LE(Inspect(engine).LeftChannel().FadeCount, 0);

  // Applying the model that is already active must still request a fade.
  ApplySaturationModel(engine, 0);
  EXPECT_TRUE(Inspect(engine).FadeRequested());
  engine.ProcessMono(block);
  EXPECT_FALSE(Inspect(engine).LeftChannel().FadingIn);
  // After one 512-sample block the channel is fading out, not in, and has used 512 samples of the
  // fade-out length.
  EXPECT_EQ(Inspect(engine).LeftChannel().FadeCount, Inspect(engine).FadeOutLength() - 512);
}
