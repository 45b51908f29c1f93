// The render command line, read into settings before anything is loaded.
#include "kestrum-host/RenderSettings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/PluginSettings.h"
#include "kestrum-host/Commands.h"

namespace kestrum::cli {
namespace {

// Parses the arguments with the render command's own option table and then converts them. Errors
// from either stage therefore reach the tests.
RenderSettings read(const std::vector<std::string>& args) {
  return readRenderSettings(parseArguments(renderOptions(), args));
}

// Only the plug-in path and the output are given, so every other field shows its default.
TEST(RenderSettingsTest, FillsInDefaults) {
  const RenderSettings settings = read({"plug.so", "-o", "out.wav"});
  EXPECT_EQ(settings.pluginPath, "plug.so");
  EXPECT_EQ(settings.outputPath, "out.wav");
  EXPECT_TRUE(settings.inputPath.empty()) << "no input: the built-in demo";
  EXPECT_TRUE(settings.dryOutputPath.empty());
  EXPECT_EQ(settings.sampleFormat, SampleFormat::Float32);
  EXPECT_FALSE(settings.effect.program.has_value());
  EXPECT_TRUE(settings.effect.presetPath.empty());
  EXPECT_FALSE(settings.effect.model.has_value());
  EXPECT_TRUE(settings.effect.parameters.empty());
  EXPECT_EQ(settings.blockSize, 512);
  EXPECT_FALSE(settings.sampleRate.has_value());
  // The default tail equals the default block size of 512.
  EXPECT_EQ(settings.tailFrames, 512) << "one block of tail";
  EXPECT_EQ(settings.demoSeconds, 8.0);
  EXPECT_FALSE(settings.forceProgress);
}

TEST(RenderSettingsTest, ReadsEveryOption) {
  // The plug-in path sits among the options, and "--output=" uses the joined form. The spaces
  // around the program name are trimmed away, as the check below shows.
  const RenderSettings settings =
      read({"--input", "in.flac", "plug.dll", "--output=out.aiff", "--bits", "24", "--dry-output", "dry.aiff",
            "--program", " Tube EQ ", "--preset", "lead.fxp", "--model", "magic dust", "--param", "Drive=6dB", "--param", "EQ 1 Q=0.5",
            "--block-size", "128", "--sample-rate", "48000", "--progress"});
  EXPECT_EQ(settings.pluginPath, "plug.dll");
  EXPECT_EQ(settings.inputPath, "in.flac");
  EXPECT_EQ(settings.outputPath, "out.aiff");
  EXPECT_EQ(settings.dryOutputPath, "dry.aiff");
  EXPECT_EQ(settings.sampleFormat, SampleFormat::Pcm24);
  EXPECT_EQ(settings.effect.program, "Tube EQ");
  EXPECT_EQ(settings.effect.presetPath, "lead.fxp");
  // "magic dust" matches the fourth model name in any case, so it gives index 3.
  EXPECT_EQ(settings.effect.model, 3);
  ASSERT_EQ(settings.effect.parameters.size(), 2u);
  EXPECT_EQ(settings.effect.parameters[0].name, "Drive");
  // "Drive=6dB" splits at '=' into the name "Drive" and a value that carries the unit "dB".
  EXPECT_EQ(settings.effect.parameters[0].value.unit, "dB");
  // A parameter name may contain spaces. A plain number with no unit, such as 0.5, counts as
  // normalised.
  EXPECT_EQ(settings.effect.parameters[1].name, "EQ 1 Q");
  EXPECT_EQ(settings.effect.parameters[1].value.kind, ParameterValue::Kind::Normalised);
  EXPECT_EQ(settings.blockSize, 128);
  EXPECT_EQ(settings.sampleRate, 48000);
  // With no --tail given, the tail follows the block size: 128 here, not 512.
  EXPECT_EQ(settings.tailFrames, 128) << "the tail follows the block size";
  EXPECT_TRUE(settings.forceProgress);

  EXPECT_EQ(read({"p", "-o", "o.wav", "--bits", "16", "--tail", "0"}).sampleFormat, SampleFormat::Pcm16);
  // An explicit tail of 0 is kept as given and is not replaced by the block size.
  EXPECT_EQ(read({"p", "-o", "o.wav", "--tail", "0"}).tailFrames, 0);
  EXPECT_EQ(read({"p", "-o", "o.wav", "--seconds", "2.5"}).demoSeconds, 2.5);
}

TEST(RenderSettingsTest, RejectsWrongValues) {
  // Each of these argument lists must fail with UsageError, whether parsing or conversion rejects
  // it.
  const std::vector<std::vector<std::string>> wrong{
      {"p"},                                         // no output
      {"p", "-o", "o.wav", "--bits", "8"},           // PCM 16, 24 or float 32 only
      {"p", "-o", "o.wav", "--bits", "32f"},
      {"p", "-o", "o.wav", "--block-size", "0"},
      {"p", "-o", "o.wav", "--block-size", "-512"},
      {"p", "-o", "o.wav", "--sample-rate", "44.1k"},
      {"p", "-o", "o.wav", "--sample-rate", "10"},
      {"p", "-o", "o.wav", "--tail", "-1"},
      {"p", "-o", "o.wav", "--seconds", "0"},
      {"p", "-o", "o.wav", "--seconds", "ten"},
      {"p", "-o", "o.wav", "--seconds", "1", "-i", "in.wav"},  // the demo's length only
      {"p", "-o", "o.wav", "--model", "Tube 3"},
      {"p", "-o", "o.wav", "--model", "9"},
      {"p", "-o", "o.wav", "--param", "Drive"},
      {"p", "-o", "o.wav", "--param", "Drive=7"},              // not normalised, no unit
  };
  for (const auto& args : wrong) {
    // The arguments are joined into one line so that a failure shows which case did not throw.
    std::string line;
    for (const std::string& arg : args) {
      line += arg + " ";
    }
    EXPECT_THROW(read(args), UsageError) << line;
  }
}

TEST(RenderSettingsTest, NamesModelsByIndexOrByNameInAnyCase) {
  // Nine models exist, numbered 0 to 8. Each can be named by its index or by its name in any case.
  ASSERT_EQ(modelNames().size(), 9u);
  EXPECT_EQ(modelIndex("Classic"), 0);
  EXPECT_EQ(modelIndex("crisp"), 1);
  EXPECT_EQ(modelIndex("MAGIC DUST"), 3);
  EXPECT_EQ(modelIndex("Warm"), 6);
  EXPECT_EQ(modelIndex("tube 2"), 8);
  EXPECT_EQ(modelIndex("0"), 0);
  EXPECT_EQ(modelIndex("8"), 8);
  // Names must match exactly apart from case, so a missing space or a partial name fails. Indices
  // must be whole numbers from 0 to 8, so "1.0", "-1" and "9" fail.
  for (const char* wrong : {"", "Tube", "MagicDust", "-1", "9", "1.0"}) {
    EXPECT_THROW(modelIndex(wrong), UsageError) << "'" << wrong << "'";
  }
}

TEST(RenderSettingsTest, WrongCommandLinesExitWithUsageBeforeLoadingAnything) {
  std::ostringstream out, err;
  // The bad --param value must stop the command before the plug-in path is used.
  const int code = runCommandLine("kestrum-host", allCommands(),
                                  {"render", "no-such-plugin.so", "-o", "o.wav", "--param", "Drive=7"}, out, err);
  EXPECT_EQ(code, kExitUsage);
  // The usage error quotes the argument that was rejected.
  EXPECT_NE(err.str().find("Drive=7"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("no-such-plugin"), std::string::npos) << "the plug-in was not even looked at";

  std::ostringstream helpOut, helpErr;
  // The help text must cover the options, the channel layouts, the model names and the sample
  // formats.
  EXPECT_EQ(runCommandLine("kestrum-host", allCommands(), {"render", "--help"}, helpOut, helpErr), kExitOk);
  for (const char* mentioned : {"--param", "--model", "--preset", "--tail", "stereo", "Tube 2", "32-bit float"}) {
    EXPECT_NE(helpOut.str().find(mentioned), std::string::npos) << mentioned;
  }
}

TEST(RenderSettingsTest, EveryCommandTakingAModelListsEachByNumberAndName) {
  // The render, editor and preset save commands each take a model, so each of their help texts is
  // checked.
  const std::vector<std::vector<std::string>> helps = {
      {"render", "--help"}, {"editor", "--help"}, {"preset", "save", "--help"}};
  for (const std::vector<std::string>& help : helps) {
    std::ostringstream out, err;
    ASSERT_EQ(runCommandLine("kestrum-host", allCommands(), help, out, err), kExitOk) << help[0];
    for (std::size_t model = 0; model < modelNames().size(); ++model)
      EXPECT_NE(out.str().find(std::to_string(model) + " " + modelNames()[model]), std::string::npos)
          << help[0] << " " << model;
  }
}

}  // namespace
}  // namespace kestrum::cli
