// Programs, parameters and the model against a fake effect.
#include "host/PluginSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "FakeEffect.h"
#include "common/ChunkLayout.h"
#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using host::HostError;
using testing::FakeEffect;

// Formats with two decimals, such as -36.00 for the Drive minimum before its point becomes a
// comma.
std::string twoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Three parameters like the plug-in's: a level in dB (shown with a decimal comma, as in a
// German locale), a frequency in Hz, and a gain that starts with "Off".
class PluginSettingsTest : public ::testing::Test {
 protected:
  // The display maps a normalised value to text: Drive runs from -36 to 36 dB, EQ 2 Freq from 16
  // Hz at 0 to 22000 Hz at 1, Dry Gain from -48 to 48 dB with 0 shown as "Off", and Mode reads
  // "Clean" below 0.5.
  void SetUp() override {
    fake_.parameterNames = {"Drive", "EQ 2 Freq", "Dry Gain", "Mode"};
    fake_.parameterLabels = {"dB", "Hz", "dB", ""};
    fake_.display = [](VstInt32 index, float value) -> std::string {
      // Rounds to six decimals so float noise around an exact value, such as 0.0 for "Off", does
      // not change the text.
      const double x = std::round(value * 1e6) / 1e6;
      switch (index) {
        case 0: {
          std::string text = twoDecimals((x - 0.5) * 72.0);
          text[text.find('.')] = ',';
          return text;
        }
        case 1:
          // An exponential sweep: x = 0.5 gives 22000 * (16/22000)^0.5, about 593 Hz.
          return std::to_string(std::lround(22000.0 * std::pow(16.0 / 22000.0, 1.0 - x)));
        case 2:
          return x == 0.0 ? "Off" : twoDecimals((x - 0.5) * 96.0);
        default:
          return x < 0.5 ? "Clean" : "Dirty";
      }
    };
    fake_.programNames = {"Default", "Tube EQ", "Hard"};
    plugin_ = fake_.create(host_);
  }

  // Parses "name=value" and applies it to the plug-in, returning what was set.
  AppliedParameter apply(const std::string& assignment) {
    return applyParameter(*plugin_, parseParameterAssignment(assignment));
  }

  FakeEffect fake_;
  host::HostCallback host_;
  std::unique_ptr<host::PluginInstance> plugin_;
};

// "6dB" is found through the effect's own display texts: x = 6/72 + 0.5, about 0.5833, shown as
// "6,00" plus the label.
TEST_F(PluginSettingsTest, SetsParametersInDisplayUnitsFromTheEffectsOwnTexts) {
  const AppliedParameter drive = apply("drive=6dB");
  EXPECT_EQ(drive.index, 0);
  EXPECT_EQ(drive.name, "Drive");
  EXPECT_EQ(drive.display, "6,00 dB");
  EXPECT_NEAR(fake_.parameterValues[0], 6.0 / 72.0 + 0.5, 1e-6);
  // The reported normalised value is exactly the one the effect received.
  EXPECT_EQ(drive.normalised, fake_.parameterValues[0]);

  // Names and units match whatever their case, and a decimal comma is read as the parameter's own
  // texts write it.
  EXPECT_EQ(apply("Drive=-7,25 DB").display, "-7,25 dB");
  EXPECT_EQ(apply("EQ 2 FREQ=1000Hz").display, "1000 Hz");
  // "off" matches the effect's text "Off", which appears only at 0.
  EXPECT_EQ(apply("Dry Gain=off").display, "Off");
  EXPECT_EQ(fake_.parameterValues[2], 0.0f);
  // Dry Gain's texts use a point, and -6 dB goes to x = 0.5 - 6/96 = 0.4375.
  EXPECT_EQ(apply("Dry Gain=-6dB").display, "-6.00 dB");
}

// A bare number with no unit is sent as the normalised value itself.
TEST_F(PluginSettingsTest, SendsNormalisedValuesAsTheyAre) {
  const AppliedParameter mode = apply("Mode=0.75");
  EXPECT_EQ(fake_.parameterValues[3], 0.75f);
  EXPECT_EQ(mode.display, "Dirty");
  // "Drive=0" means normalised 0, which shows as -36,00 dB, not 0 dB.
  EXPECT_EQ(apply("Drive=0").display, "-36,00 dB");
}

TEST_F(PluginSettingsTest, RefusesWhatTheParameterCannotTake) {
  // Returns the HostError text, or "no error" when the assignment went through.
  const auto message = [this](const std::string& assignment) {
    try {
      apply(assignment);
    } catch (const HostError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // A known value set first, so the check after the refusal can show that nothing changed.
  fake_.parameterValues[0] = 0.25f;
  // 40 dB lies past the 36 dB at x = 1, and the message gives the range as the texts at both ends.
  const std::string outOfRange = message("Drive=40dB");
  EXPECT_NE(outOfRange.find("out of range"), std::string::npos) << outOfRange;
  EXPECT_NE(outOfRange.find("-36,00 dB to 36,00 dB"), std::string::npos) << outOfRange;
  EXPECT_EQ(fake_.parameterValues[0], 0.25f) << "a refused value leaves the parameter as it was";

  // Drive's label is dB, so a Hz value is refused and the message names both units.
  EXPECT_NE(message("Drive=6Hz").find("'dB', not 'Hz'"), std::string::npos);
  // Mode has an empty label, so any unit is refused.
  EXPECT_NE(message("Mode=3dB").find("no unit"), std::string::npos);
  // Mode has no text "off", so the value must be a number.
  EXPECT_NE(message("Mode=off").find("not a number"), std::string::npos);
  // No parameter is called Gain, and the error lists every name in index order.
  const std::string unknown = message("Gain=1");
  EXPECT_NE(unknown.find("'Drive', 'EQ 2 Freq', 'Dry Gain', 'Mode'"), std::string::npos) << unknown;
}

// A number selects by index, and other text selects by the whole name, ignoring case.
TEST_F(PluginSettingsTest, SelectsProgramsByIndexOrName) {
  EXPECT_EQ(selectProgram(*plugin_, "2"), 2);
  EXPECT_EQ(fake_.program, 2);
  EXPECT_EQ(selectProgram(*plugin_, "tube eq"), 1);
  EXPECT_EQ(fake_.program, 1);
  // Only programs 0 to 2 exist, and a prefix such as "Tube" does not match.
  EXPECT_THROW(selectProgram(*plugin_, "3"), HostError);
  EXPECT_THROW(selectProgram(*plugin_, "Tube"), HostError);
  EXPECT_EQ(fake_.program, 1) << "a failed selection changes nothing";
}

// Each byte gets i*7+1 so that a stray write to any byte outside the model shows up.
TEST_F(PluginSettingsTest, WritesTheModelIntoACopyOfTheProgramChunk) {
  fake_.chunk.resize(ChunkLayout::kProgramSize);
  for (std::size_t i = 0; i < fake_.chunk.size(); ++i) {
    fake_.chunk[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  const std::vector<std::uint8_t> before = fake_.chunk;
  // Model 7 goes as a little-endian integer into the four bytes at kModelOffset of the program
  // chunk, which is then set back.
  selectModel(*plugin_, 7);

  for (std::size_t i = 0; i < fake_.chunk.size(); ++i) {
    if (i < ChunkLayout::kModelOffset || i >= ChunkLayout::kModelOffset + 4) {
      EXPECT_EQ(fake_.chunk[i], before[i]) << "byte " << i << " is not the model's";
    }
  }
  const std::uint8_t* model = &fake_.chunk[ChunkLayout::kModelOffset];
  EXPECT_EQ(model[0], 7) << "little-endian: low byte first";
  EXPECT_EQ(model[1] | model[2] | model[3], 0);
  EXPECT_EQ(currentModel(*plugin_), 7);

  const auto set = std::find_if(fake_.calls.begin(), fake_.calls.end(),
                                [](const FakeEffect::Call& call) { return call.opcode == effSetChunk; });
  ASSERT_NE(set, fake_.calls.end());
  // effSetChunk with index 1 sets the current program's chunk, and its value carries the byte
  // count.
  EXPECT_EQ(set->index, 1) << "one program, not the bank";
  EXPECT_EQ(set->value, ChunkLayout::kProgramSize);
}

TEST_F(PluginSettingsTest, FailsCleanlyWithoutTheProgramChunk) {
  // Empty, too small and 4625-byte chunks are all refused, each with its size in the message.
  for (const std::size_t size : {std::size_t{0}, std::size_t{80}, std::size_t{4625}}) {
    fake_.chunk.assign(size, 0);
    try {
      selectModel(*plugin_, 2);
      FAIL() << "set a model in a chunk of " << size << " bytes";
    } catch (const HostError& error) {
      EXPECT_NE(std::string(error.what()).find(std::to_string(size) + " bytes"), std::string::npos) << error.what();
    }
  }
  fake_.chunk.assign(ChunkLayout::kProgramSize, 0);
  // The effect refuses the set, so selectModel must throw.
  fake_.takesChunks = false;
  EXPECT_THROW(selectModel(*plugin_, 2), HostError) << "an effect that ignores the chunk is caught";
}

}  // namespace
}  // namespace kestrum::cli
