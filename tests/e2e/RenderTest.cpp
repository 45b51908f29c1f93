// kestrum-host render against the real plug-in: sound files in and out as a person runs it,
// and its settings (programs, parameters in display units, the model) on a real instance.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "HostRun.h"
#include "common/ChunkLayout.h"
#include "host/CommandLine.h"
#include "host/HostError.h"
#include "host/ParameterValue.h"
#include "host/PluginSettings.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

constexpr int kRate = 44100;
constexpr int kInputFrames = kRate;  // one second
// The output is the input's length plus this tail, which defaults to one block of 512 frames.
constexpr int kTailFrames = 512;     // render's default: one block
constexpr double kPi = 3.14159265358979323846;

// Truncates toward zero: 65 ms gives 2866.5, so frame 2866.
int frameAt(double milliseconds) { return static_cast<int>(milliseconds * kRate / 1000.0); }

struct Sound {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved

  // With no channels, for example after a failed read, there are no frames and no division by
  // zero.
  int frames() const { return channels == 0 ? 0 : static_cast<int>(samples.size()) / channels; }
  // Interleaved storage: frame 10 of channel 1 in stereo is sample 21.
  float at(int frame, int channel) const { return samples[static_cast<std::size_t>(frame * channels + channel)]; }

  // Covers [fromMs, toMs) clipped to the sound's end; an empty range gives 0 instead of dividing
  // by zero.
  double rms(int channel, double fromMs, double toMs) const {
    double sum = 0.0;
    const int first = frameAt(fromMs);
    const int end = std::min(frames(), frameAt(toMs));
    for (int i = first; i < end; ++i) {
      sum += static_cast<double>(at(i, channel)) * at(i, channel);
    }
    return end > first ? std::sqrt(sum / (end - first)) : 0.0;
  }

  // The highest absolute sample over every channel in the range; a silent or empty range gives 0.
  float peak(double fromMs, double toMs) const {
    float highest = 0.0f;
    for (int i = frameAt(fromMs); i < std::min(frames(), frameAt(toMs)); ++i) {
      for (int c = 0; c < channels; ++c) {
        highest = std::max(highest, std::fabs(at(i, c)));
      }
    }
    return highest;
  }
};

// A sine per channel (0 Hz: silence) at a constant level, 32-bit float, one second.
void writeSines(const std::string& path, const std::vector<double>& frequencies, double amplitude) {
  // Writing needs the rate, channel count and format set; the zeroed rest is filled in by
  // libsndfile.
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = static_cast<int>(frequencies.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT in a void function only returns from it; the caller sees the missing file when it
  // renders.
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  std::vector<float> samples;
  for (int i = 0; i < kInputFrames; ++i) {
    for (const double frequency : frequencies) {
      // An amplitude of 0.25 is -12 dBFS peak, with an RMS of about 0.177; a 0 Hz channel stays at
      // zero.
      samples.push_back(static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * i / kRate)));
    }
  }
  sf_writef_float(file, samples.data(), kInputFrames);
  sf_close(file);
}

Sound readSound(const std::string& path) {
  Sound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    // On failure the Sound has 0 channels, so frames() is 0 and each length check fails too.
    ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
    return sound;
  }
  sound.channels = info.channels;
  sound.rate = info.samplerate;
  // Room for every frame of every channel, read interleaved.
  sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

// kestrum-host render <plug-in under test> ARGS...
RunResult runRender(std::vector<std::string> args) {
  // Puts the command and the plug-in path first, so callers pass only options.
  args.insert(args.begin(), {"render", pluginPath()});
  return runHost(args);
}

class RenderCommandTest : public ScratchFilesTest {
 protected:
  RenderCommandTest() : ScratchFilesTest("render-e2e-") {}
};

// One second of a 220 Hz sine at -12 dBFS through the plug-in's default program: mono (the
// same on both sides) and stereo (the sine on the left only), rendered once for all the checks.
class RenderedSoundTest : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, which all read these two renders; the plug-in path must
  // already be set.
  static void SetUpTestSuite() {
    mono_ = render("mono", {220.0});
    stereo_ = render("stereo", {220.0, 0.0});
  }

  static Sound render(const std::string& name, const std::vector<double>& frequencies) {
    // Named per render in the working directory and removed once read, so the two renders never
    // share files.
    const std::string input = "render-e2e-" + name + "-in.wav";
    const std::string output = "render-e2e-" + name + "-out.wav";
    writeSines(input, frequencies, 0.25);
    const RunResult run = runRender({"-i", input, "-o", output});
    // This is a static helper, so EXPECT is used; a failed run also leaves readSound reporting the
    // missing output.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Sound sound = readSound(output);
    std::remove(input.c_str());
    std::remove(output.c_str());
    return sound;
  }

  static Sound mono_;
  static Sound stereo_;
};

Sound RenderedSoundTest::mono_;
Sound RenderedSoundTest::stereo_;

TEST_F(RenderedSoundTest, KeepsTheInputsLengthPlusTheTailAndStaysFinite) {
  for (const Sound* sound : {&mono_, &stereo_}) {
    // Both one-channel and two-channel input come out as two channels.
    EXPECT_EQ(sound->channels, 2) << "always stereo out";
    EXPECT_EQ(sound->rate, kRate);
    // 44100 input frames plus the 512-frame tail gives 44612.
    EXPECT_EQ(sound->frames(), kInputFrames + kTailFrames);
    EXPECT_TRUE(std::all_of(sound->samples.begin(), sound->samples.end(), [](float s) { return std::isfinite(s); }));
  }
}

TEST_F(RenderedSoundTest, MonoInputGivesTheSameOnBothSides) {
  ASSERT_EQ(mono_.channels, 2);
  for (int i = 0; i < mono_.frames(); ++i) {
    // Exact equality at every frame, the tail included.
    ASSERT_EQ(mono_.at(i, 0), mono_.at(i, 1)) << "frame " << i;
  }
}

TEST_F(RenderedSoundTest, StartsSilent) {
  // The effect mutes its first 70 ms; a little margin for its latency.
  EXPECT_LT(mono_.peak(0.0, 65.0), 1e-5f);
  EXPECT_LT(stereo_.peak(0.0, 65.0), 1e-5f);
}

TEST_F(RenderedSoundTest, FadesInAfterTheSilence) {
  // 80 to 90 ms falls inside the fade-in, 100 to 110 ms later in it, and 150 to 1000 ms after it
  // has settled.
  const double early = mono_.rms(0, 80.0, 90.0);
  const double later = mono_.rms(0, 100.0, 110.0);
  const double settled = mono_.rms(0, 150.0, 1000.0);
  EXPECT_GT(later, 0.0) << "sound within the fade-in";
  EXPECT_LT(early, later) << "rising through the fade-in";
  // The 5% margin allows for ripple in the settled level.
  EXPECT_LT(later, settled * 1.05) << "not above the level it settles at";
}

TEST_F(RenderedSoundTest, SoundsOnceFadedIn) {
  // The input's RMS is 0.177 (-15 dBFS); the default program changes it by far less than 10 dB.
  for (const Sound* sound : {&mono_, &stereo_}) {
    // 0.05 is about 11 dB below the input's 0.177, so it allows less than that loss.
    EXPECT_GT(sound->rms(0, 150.0, 1000.0), 0.05);
  }
  EXPECT_GT(mono_.rms(1, 150.0, 1000.0), 0.05);
}

TEST_F(RenderedSoundTest, StereoInputKeepsItsSides) {
  const double left = stereo_.rms(0, 150.0, 1000.0);
  const double right = stereo_.rms(1, 150.0, 1000.0);
  EXPECT_GT(left, 0.05);
  // At least 20 dB quieter than the left side.
  EXPECT_LT(right, left / 10.0) << "the silent right input stays far quieter";
}

TEST_F(RenderCommandTest, RendersTheDemoWithSettingsAndWritesTheDryInputToo) {
  const std::string output = file("demo.wav");
  const std::string dry = file("demo-dry.wav");
  // Without -i the command renders its demo input; the tail is then one 300-frame block.
  const RunResult run = runRender({"--seconds", "0.5", "-o", output, "--dry-output", dry, "--bits", "24",
                                   "--block-size", "300", "--param", "Drive=6dB", "--param", "EQ 2 Freq=1000Hz",
                                   "--param", "Dry Gain=off", "--program", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << "nothing on standard error: " << run.err;
  EXPECT_NE(run.out.find("Drive = 6"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("EQ 2 Freq = 1000 Hz"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Dry Gain = Off"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("blocks of 300"), std::string::npos) << run.out;

  const Sound drySound = readSound(dry);
  const Sound rendered = readSound(output);
  // Half a second is 22050 frames, plus the 300-frame tail of one block.
  EXPECT_EQ(drySound.frames(), kRate / 2 + 300);
  EXPECT_EQ(rendered.frames(), kRate / 2 + 300);
  // The dry file holds the input as given, which peaks at 0.5.
  EXPECT_NEAR(drySound.peak(0.0, 500.0), 0.5f, 1e-3f) << "the demo peaks at -6 dBFS";
}

TEST_F(RenderCommandTest, ANoiseSeedMakesRendersRepeatSampleForSample) {
  // Without a seed the noise floor comes from the time of day; renders a moment apart differ.
  const auto renderWith = [&](const std::string& name, std::vector<std::string> seed) {
    const std::string output = file(name);
    std::vector<std::string> args{"--seconds", "0.3", "-o", output};
    args.insert(args.end(), seed.begin(), seed.end());
    const RunResult run = runRender(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return readSound(output).samples;
  };
  // The same seed twice must give identical samples, and a different seed must give different
  // ones.
  const std::vector<float> first = renderWith("seeded-1.wav", {"--noise-seed", "7"});
  EXPECT_EQ(renderWith("seeded-2.wav", {"--noise-seed", "7"}), first);
  EXPECT_NE(renderWith("other-seed.wav", {"--noise-seed", "8"}), first);
}

TEST_F(RenderCommandTest, AFailedSettingLeavesNoOutputFile) {
  const std::string output = file("refused.wav");
  for (const std::vector<std::string>& setting :
       {std::vector<std::string>{"--param", "Drive=40dB"}, {"--param", "No Such Knob=0.5"},
        {"--program", "No Such Program"}}) {
    std::vector<std::string> args{"--seconds", "0.1", "-o", output};
    args.insert(args.end(), setting.begin(), setting.end());
    const RunResult run = runRender(args);
    // The last argument names the refused value in the failure message.
    EXPECT_EQ(run.exitCode, 1) << setting.back();
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(std::filesystem::exists(output)) << setting.back();
  }
}

using RenderSettingsOnPluginTest = PluginTest;

double displayed(const host::PluginInstance& plugin, VstInt32 index) {
  const std::optional<double> number = cli::parseDisplayNumber(plugin.parameterDisplay(index));
  EXPECT_TRUE(number.has_value()) << plugin.parameterDisplay(index);
  // Text that does not parse yields NaN, which makes the caller's equality check fail as well as
  // this one.
  return number.value_or(std::nan(""));
}

TEST_F(RenderSettingsOnPluginTest, FindsValuesInDisplayUnitsAmongThePluginsTexts) {
  const struct {
    const char* assignment;
    double shown;
  } cases[] = {
      {"Drive=6dB", 6.0},        {"drive=-36dB", -36.0},   {"Out Gain=-3,5dB", -3.5},
      {"EQ 2 Freq=1000Hz", 1000}, {"EQ 1 Freq=16Hz", 16.0}, {"EQ 4 Freq=22000hz", 22000.0},
      {"EQ 1 Q=1oct", 1.0},      {"EQ 2 Q=2.5 oct", 2.5},  {"Dry Gain=-12dB", -12.0},
  };
  for (const auto& each : cases) {
    const cli::AppliedParameter applied = cli::applyParameter(plugin(), cli::parseParameterAssignment(each.assignment));
    EXPECT_EQ(displayed(plugin(), applied.index), each.shown) << each.assignment;
  }
  // Looked up in upper case, so names must match whatever their case.
  const VstInt32 dryGain = cli::findParameter(plugin(), "DRY GAIN");
  cli::applyParameter(plugin(), cli::parseParameterAssignment("Dry Gain=off"));
  EXPECT_EQ(plugin().parameterDisplay(dryGain), "Off");
  // Off is stored as the normalised value 0.
  EXPECT_EQ(plugin().parameter(dryGain), 0.0f);

  // Each must throw HostError: a value outside the parameter's range, a word or unit it does not
  // take, or an unknown name.
  for (const char* refused : {"Drive=37dB", "EQ 2 Freq=15Hz", "Drive=off", "Drive=6Hz", "Nothing=0.5"}) {
    EXPECT_THROW(cli::applyParameter(plugin(), cli::parseParameterAssignment(refused)), host::HostError) << refused;
  }
}

TEST_F(RenderSettingsOnPluginTest, SelectsProgramsByTheirNames) {
  const VstInt32 last = record().numPrograms - 1;
  ASSERT_GT(last, 0);
  std::string name = plugin().programName(last);
  // The name is upper-cased, so selection by name must ignore case.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ(cli::selectProgram(plugin(), name), last);
  EXPECT_EQ(plugin().program(), last);
  // A bare number selects by index.
  EXPECT_EQ(cli::selectProgram(plugin(), "0"), 0);
  EXPECT_EQ(plugin().program(), 0);
}

TEST_F(RenderSettingsOnPluginTest, SetsTheModelWhereTheProgramChunkHoldsIt) {
  void* data = nullptr;
  const VstIntPtr size = dispatch(effGetChunk, 1, 0, &data);
  // The model is stored in the program chunk; without a chunk of the layout's size, selectModel
  // must throw a message that gives the size.
  if (size != ChunkLayout::kProgramSize) {
    // Without the program chunk the option must fail with a message, not crash or pretend.
    try {
      cli::selectModel(plugin(), 6);
      FAIL() << "set a model in a program chunk of " << size << " bytes";
    } catch (const host::HostError& error) {
      EXPECT_NE(std::string(error.what()).find(std::to_string(size) + " bytes"), std::string::npos) << error.what();
    }
    return;
  }
  // From the last model down to 0, each must read back as set.
  for (int model = static_cast<int>(cli::modelNames().size()) - 1; model >= 0; --model) {
    cli::selectModel(plugin(), model);
    EXPECT_EQ(cli::currentModel(plugin()), model);
  }
}

}  // namespace
}  // namespace kestrum::suite
