// kestrum-host preset against the real plug-in: a program or bank saved with changed settings
// comes back the same in a fresh instance, the factory export holds the plug-in's own programs,
// and broken files are refused with their fault and leave the plug-in as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HostError.h"
#include "host/PluginSettings.h"
#include "HostRun.h"
#include "host/PresetFile.h"
#include "kestrum-host/EffectSettings.h"
#include "kestrum-host/PresetTransfer.h"
#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

using host::ChunkKind;
using host::PluginInstance;
using host::PresetFile;

// Everything a host can read back of an instance's programs.
struct ProgramState {
  // Starts at -1, which no selected program has, so a state that was never filled in cannot match
  // a real one.
  VstInt32 program = -1;
  std::string programName;
  std::vector<std::uint8_t> programChunk;
  std::vector<std::uint8_t> bankChunk;
  std::vector<float> parameters;
};

// Reads everything in index order, so two states from instances with the same settings compare
// equal field by field.
ProgramState stateOf(const PluginInstance& plugin) {
  ProgramState state;
  state.program = plugin.program();
  state.programName = plugin.currentProgramName();
  state.programChunk = plugin.chunk(ChunkKind::Program);
  state.bankChunk = plugin.chunk(ChunkKind::Bank);
  for (VstInt32 index = 0; index < kParameterCount; ++index) {
    state.parameters.push_back(plugin.parameter(index));
  }
  return state;
}

// Compares each part separately, so a failure names which part differs, and the what text names
// the case.
void expectSameState(const ProgramState& actual, const ProgramState& expected, const std::string& what) {
  EXPECT_EQ(actual.program, expected.program) << what;
  EXPECT_EQ(actual.programName, expected.programName) << what;
  EXPECT_EQ(actual.programChunk, expected.programChunk) << what;
  EXPECT_EQ(actual.bankChunk, expected.bankChunk) << what;
  EXPECT_EQ(actual.parameters, expected.parameters) << what;
}

// The settings of a command line, for making the same changes on an instance by hand.
cli::EffectSettings settingsOf(const std::vector<std::string>& args) {
  // Parses with the same option table and reader the commands use, so a hand-made instance
  // receives exactly the settings the command line was given.
  return cli::readEffectSettings(cli::parseArguments(cli::effectSettingsOptions(), args));
}

// Fresh opened instances and files in the working directory, all gone after each test.
class PresetFilesTest : public ScratchFilesTest {
 protected:
  PresetFilesTest() : ScratchFilesTest("preset-e2e-") {}

  PluginInstance& freshInstance() {
    // The vector owns each instance, so the references handed out stay valid until TearDown.
    // Growing it moves only the pointers, not the instances.
    instances_.push_back(createInstance(host_));
    if (instances_.back() == nullptr) {
      // createInstance has already recorded the failure; the throw stops the test body instead of
      // dereferencing null.
      throw host::HostError("no instance");
    }
    instances_.back()->open();
    return *instances_.back();
  }

  // A fresh instance with the command line's settings applied as the commands apply them.
  PluginInstance& instanceWith(const std::vector<std::string>& settingArgs) {
    PluginInstance& plugin = freshInstance();
    // applyEffectSettings reports what it set; the report is not needed here.
    std::ostringstream ignored;
    cli::applyEffectSettings(plugin, settingsOf(settingArgs), ignored);
    return plugin;
  }

  void TearDown() override {
    // Instances are destroyed before the base class removes the scratch files.
    instances_.clear();
    ScratchFilesTest::TearDown();
  }

  host::HostCallback host_;

 private:
  std::vector<std::unique_ptr<PluginInstance>> instances_;
};

using PresetSaveTest = PresetFilesTest;

TEST_F(PresetSaveTest, AProgramFileCarriesChangedSettingsIntoAFreshInstance) {
  const std::string path = file("lead.fxp");
  const std::vector<std::string> settings{"--program", "Crisp Air", "--model", "Warm", "--param", "Drive=6dB",
                                          "--param", "EQ 2 Freq=1000Hz", "--param", "Dry Gain=-12dB"};
  std::vector<std::string> args{"preset", "save", pluginPath(), "-o", path};
  args.insert(args.end(), settings.begin(), settings.end());
  // Saves through the command, then rebuilds the same settings by hand so the file can be checked
  // against a live instance's chunk.
  const RunResult run = runHost(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The 144-byte program chunk here is the same size the broken-file cases below expect.
  EXPECT_NE(run.out.find("Saved     " + path + ": program 'Crisp Air', 144-byte chunk"), std::string::npos) << run.out;

  const ProgramState saved = stateOf(instanceWith(settings));
  const PresetFile preset = host::decodePreset(host::readFileBytes(path), path);
  EXPECT_FALSE(preset.isBank);
  EXPECT_EQ(preset.pluginId, kUniqueId);
  EXPECT_EQ(preset.pluginVersion, kVersion);
  // In a program file, count holds the number of parameters.
  EXPECT_EQ(preset.count, kParameterCount);
  EXPECT_EQ(preset.programName, "Crisp Air");
  EXPECT_EQ(preset.chunk, saved.programChunk);

  PluginInstance& fresh = freshInstance();
  // Taken before loading so the check below proves the load changed something, not just that
  // defaults happen to match.
  const std::vector<float> defaults = stateOf(fresh).parameters;
  cli::loadPresetFile(fresh, path);
  const ProgramState loaded = stateOf(fresh);
  // A fresh instance starts at program 0, and a program file replaces the current program rather
  // than selecting another one.
  EXPECT_EQ(loaded.program, 0) << "a program file loads into the current program";
  EXPECT_EQ(loaded.programName, "Crisp Air");
  EXPECT_EQ(loaded.programChunk, saved.programChunk);
  EXPECT_EQ(loaded.parameters, saved.parameters);
  EXPECT_NE(loaded.parameters, defaults) << "the file changed the parameters";
  // The model given by name on the command line reads back as its index.
  EXPECT_EQ(cli::currentModel(fresh), 6);
  EXPECT_EQ(fresh.parameterDisplay(cli::findParameter(fresh, "Drive")), "6.00");
  EXPECT_EQ(fresh.parameterDisplay(cli::findParameter(fresh, "EQ 2 Freq")), "1000");
}

TEST_F(PresetSaveTest, ABankFileCarriesEveryProgramAndTheCurrentOne) {
  const std::string path = file("set.fxb");
  // The program is chosen by number here, so the bank's current program must come out as 5.
  const std::vector<std::string> settings{"--program", "5", "--model", "Soft", "--param", "Out Gain=-3dB"};
  std::vector<std::string> args{"preset", "save", pluginPath(), "--output", path};
  args.insert(args.end(), settings.begin(), settings.end());
  const RunResult run = runHost(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const ProgramState saved = stateOf(instanceWith(settings));
  const PresetFile preset = host::decodePreset(host::readFileBytes(path), path);
  EXPECT_TRUE(preset.isBank);
  EXPECT_EQ(preset.pluginId, kUniqueId);
  // In a bank file, count holds the number of programs.
  EXPECT_EQ(preset.count, kProgramCount);
  EXPECT_EQ(preset.currentProgram, 5);
  EXPECT_EQ(preset.chunk.size(), static_cast<std::size_t>(kBankChunkSize));
  EXPECT_EQ(preset.chunk, saved.bankChunk);

  PluginInstance& fresh = freshInstance();
  cli::loadPresetFile(fresh, path);
  // The bank carries all programs plus the current one, so the whole state must match, not only
  // the parameters.
  expectSameState(stateOf(fresh), saved, "after loading the bank");
  EXPECT_EQ(cli::currentModel(fresh), 4);
}

TEST_F(PresetSaveTest, ExportsEveryFactoryProgramAsItsOwnFile) {
  const std::string directory = file("factory");
  const std::string inner = directory + "/made";
  // Neither factory nor factory/made exists beforehand, so the command has to create both levels.
  const RunResult run = runHost({"preset", "export-factory", pluginPath(), inner});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Exported  24 programs to " + inner), std::string::npos) << run.out;

  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(inner)) {
    // Only regular files count, so a stray subdirectory would not be mistaken for a program.
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, kProgramCount);

  PluginInstance& factory = freshInstance();
  for (VstInt32 index = 0; index < kProgramCount; ++index) {
    char number[8];
    // Files are named with a two-digit number counted from 1 and a space: index 0 gives "01 " and
    // index 23 gives "24 ".
    std::snprintf(number, sizeof number, "%02d ", index + 1);
    const std::string path = inner + "/" + number + programName(index) + ".fxp";
    SCOPED_TRACE(path);
    const PresetFile preset = host::decodePreset(host::readFileBytes(path), path);
    EXPECT_FALSE(preset.isBank);
    EXPECT_EQ(preset.pluginId, kUniqueId);
    EXPECT_EQ(preset.count, kParameterCount);
    EXPECT_EQ(preset.programName, programName(index));
    factory.setProgram(index);
    const ProgramState program = stateOf(factory);
    EXPECT_EQ(preset.chunk, program.programChunk);

    // Loaded into any program, the file brings program index's settings with it.
    PluginInstance& other = freshInstance();
    // Offsetting by 7 with wrap-around loads each file over another program. For example, with 24
    // programs, index 20 goes to program 3.
    other.setProgram((index + 7) % kProgramCount);
    cli::loadPresetFile(other, path);
    EXPECT_EQ(stateOf(other).parameters, program.parameters);
  }
}

// A program saved with settings unlike the target's, and files broken from it.
class BrokenPresetTest : public PresetFilesTest {
 protected:
  void SetUp() override {
    // These settings differ from the target's in the refusal test, so a partly applied file would
    // change the target's state.
    PluginInstance& source = instanceWith({"--program", "Hard", "--model", "Tube 1", "--param", "Drive=9dB"});
    // The program and the bank come from the same source, so every broken file starts from a valid
    // capture.
    program_ = cli::capturePreset(source, ChunkKind::Program);
    bank_ = cli::capturePreset(source, ChunkKind::Bank);
  }

  std::string written(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = file(name);
    host::writeFileBytes(path, bytes);
    return path;
  }

  struct Broken {
    std::string path;
    std::string fault;  // part of the message
  };
  std::vector<Broken> brokenFiles() {
    std::vector<Broken> broken;
    // Each broken file is this valid encoding changed in exactly one way, so each refusal has one
    // cause.
    const std::vector<std::uint8_t> good = host::encodePreset(program_);

    // Keeping 100 bytes leaves 92 after the 8-byte header the message counts from, against the 196
    // that header promises.
    broken.push_back({written("truncated.fxp", std::vector<std::uint8_t>(good.begin(), good.begin() + 100)),
                      ": the file is truncated: the header gives 196 bytes after it, but the file has 92"});
    // Six bytes stop before the file header is complete, so the loader must notice that before
    // reading any size.
    broken.push_back({written("tiny.fxp", std::vector<std::uint8_t>(good.begin(), good.begin() + 6)),
                      ": the file is truncated (it ends inside the file header)"});
    std::vector<std::uint8_t> wrongMagic = good;
    // Overwriting the first byte breaks the 'CcnK' header the message names.
    wrongMagic[0] = 'X';
    broken.push_back({written("magic.fxp", wrongMagic), ": not a VST preset file (no 'CcnK' header)"});
    std::vector<std::uint8_t> values = good;
    // Byte 8 is left alone and bytes 9 to 11 are rewritten so the kind field reads as stored
    // parameter values; this plug-in only takes chunks.
    values[10] = 'C', values[11] = 'k', values[9] = 'x';
    broken.push_back({written("values.fxp", values),
                      ": the preset stores parameter values, but this plug-in only takes chunks"});

    PresetFile otherPlugin = program_;
    // Only the id changes, and the message shows both ids as four characters.
    otherPlugin.pluginId = CCONST('K', 'R', 'E', 'X');
    broken.push_back({written("id.fxp", host::encodePreset(otherPlugin)),
                      ": the preset is for plug-in 'KREX', not 'KREP'"});
    PresetFile shortChunk = program_;
    // One byte short of the 144-byte program chunk.
    shortChunk.chunk.resize(kProgramChunkSize - 1);
    broken.push_back({written("size.fxp", host::encodePreset(shortChunk)),
                      ": the program chunk has 143 bytes, the plug-in expects 144"});
    PresetFile longBank = bank_;
    // One byte over the 4625-byte bank chunk.
    longBank.chunk.push_back(0);
    broken.push_back({written("size.fxb", host::encodePreset(longBank)),
                      ": the bank chunk has 4626 bytes, the plug-in expects 4625"});
    PresetFile programAsBank = program_;
    // Flagged as a bank, the 144-byte program chunk is checked against the bank size.
    programAsBank.isBank = true;
    broken.push_back({written("program-as-bank.fxb", host::encodePreset(programAsBank)),
                      ": the bank chunk has 144 bytes, the plug-in expects 4625"});
    return broken;
  }

  PresetFile program_;
  PresetFile bank_;
};

TEST_F(BrokenPresetTest, IsRefusedWithItsFaultAndLeavesThePluginAsItWas) {
  // A target with its own program, model and gain, so a file that was even partly applied would
  // show in its state.
  PluginInstance& target = instanceWith({"--program", "Mellow", "--model", "Crisp", "--param", "Out Gain=2dB"});
  const ProgramState before = stateOf(target);
  for (const Broken& broken : brokenFiles()) {
    std::string message = "no error";
    try {
      cli::loadPresetFile(target, broken.path);
    } catch (const host::HostError& error) {
      message = error.what();
    }
    // find returning 0 means the message starts with the path and then the fault; if nothing was
    // thrown, "no error" fails here.
    EXPECT_EQ(message.find(broken.path + broken.fault), 0u) << message;
    // The state is checked after every file, so each refusal, not just the last, must leave the
    // target untouched.
    expectSameState(stateOf(target), before, broken.path);
  }
}

TEST_F(BrokenPresetTest, StopsARenderBeforeItWritesAnything) {
  const std::string output = file("render.wav");
  for (const Broken& broken : brokenFiles()) {
    const RunResult run =
        runHost({"render", pluginPath(), "--seconds", "0.1", "-o", output, "--preset", broken.path});
    EXPECT_EQ(run.exitCode, 1) << broken.path;
    EXPECT_NE(run.err.find(broken.path + broken.fault), std::string::npos) << run.err;
    // A refused preset must stop the render before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(output)) << broken.path;
  }
  // The unchanged capture loads into program 0 and carries the name set by --program Hard, which
  // the report prints.
  const std::string good = written("good.fxp", host::encodePreset(program_));
  const RunResult run = runHost({"render", pluginPath(), "--seconds", "0.1", "-o", output, "--preset", good});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Program   0 'Hard'"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kestrum::suite
