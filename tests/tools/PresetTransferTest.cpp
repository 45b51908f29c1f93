// Preset files to and from a fake effect: what a saved file carries, where a loaded chunk goes,
// what is refused before the effect sees it, the settings order, and factory file names.
#include "kestrum-host/PresetTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "common/ChunkLayout.h"
#include "host/HostError.h"
#include "host/PluginSettings.h"
#include "kestrum-host/Commands.h"
#include "kestrum-host/EffectSettings.h"

namespace kestrum::cli {
namespace {

using host::ChunkKind;
using host::HostError;
using host::PresetFile;
using testing::FakeEffect;

// The identity set on the record, so captures carry it and loads are checked against it.
constexpr VstInt32 kFakeId = CCONST('F', 'a', 'k', 'e');
// A bank size used only by this fixture, which a loaded bank must match.
constexpr std::size_t kBankSize = 500;

// Bytes i*seed+3, wrapped to a byte; each seed gives other contents, so a test can tell which
// chunk ended up where.
std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * seed + 3);
  }
  return bytes;
}

// Runs the action and returns the text of any std::exception it throws, or "no error".
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

// Four parameters, three programs, a 144-byte program chunk (the model where the plug-in keeps
// it) and a bank chunk of its own size.
class PresetTransferTest : public ::testing::Test {
 protected:
  // The program is set to 2 after create, so the current program is "Hard" when the tests capture
  // it.
  void SetUp() override {
    fake_.parameterNames = {"Drive", "Out Gain", "EQ 1 Freq", "Dry Gain"};
    fake_.programNames = {"Default", "Crisp Air", "Hard"};
    fake_.chunk = pattern(ChunkLayout::kProgramSize, 7);
    fake_.bankChunk = pattern(kBankSize, 11);
    fake_.record.uniqueID = kFakeId;
    fake_.record.version = 3;
    plugin_ = fake_.create(host_);
    fake_.program = 2;
  }

  // Dispatcher calls of these opcodes, in order.
  std::vector<FakeEffect::Call> callsOf(std::initializer_list<VstInt32> opcodes) const {
    // Keeps the log's order, so the tests can check the sequence of calls.
    std::vector<FakeEffect::Call> found;
    std::copy_if(fake_.calls.begin(), fake_.calls.end(), std::back_inserter(found), [&](const FakeEffect::Call& call) {
      return std::find(opcodes.begin(), opcodes.end(), call.opcode) != opcodes.end();
    });
    return found;
  }

  FakeEffect fake_;
  host::HostCallback host_;
  std::unique_ptr<host::PluginInstance> plugin_;
};

// A program capture takes the id, version, parameter count, current program name and program
// chunk; a bank capture takes the program count, the current index and the bank chunk.
TEST_F(PresetTransferTest, CapturesTheCurrentProgramOrTheBankWithTheRecordsIdentity) {
  const PresetFile program = capturePreset(*plugin_, ChunkKind::Program);
  EXPECT_FALSE(program.isBank);
  EXPECT_EQ(program.pluginId, kFakeId);
  EXPECT_EQ(program.pluginVersion, 3);
  EXPECT_EQ(program.count, 4) << "a program file counts the parameters";
  EXPECT_EQ(program.programName, "Hard");
  EXPECT_EQ(program.chunk, fake_.chunk);

  const PresetFile bank = capturePreset(*plugin_, ChunkKind::Bank);
  EXPECT_TRUE(bank.isBank);
  EXPECT_EQ(bank.count, 3) << "a bank file counts the programs";
  EXPECT_EQ(bank.currentProgram, 2);
  EXPECT_EQ(bank.chunk, fake_.bankChunk);

  const auto gets = callsOf({effGetChunk});
  ASSERT_GE(gets.size(), 2u);
  // effGetChunk's index picks the chunk: 1 for the current program and 0 for the bank.
  EXPECT_EQ(gets.front().index, 1) << "the program chunk is index 1";
  EXPECT_EQ(gets.back().index, 0) << "the bank chunk is index 0";

  // With the chunk emptied, the program capture fails with a message about the missing chunk.
  fake_.chunk.clear();
  EXPECT_NE(messageOf([&] { capturePreset(*plugin_, ChunkKind::Program); }).find("no program chunk"),
            std::string::npos);
}

TEST_F(PresetTransferTest, LoadsAProgramIntoTheCurrentProgramUnderTheFilesName) {
  PresetFile preset = capturePreset(*plugin_, ChunkKind::Program);
  preset.chunk = pattern(ChunkLayout::kProgramSize, 13);
  preset.programName = "Shared Lead";
  // Clears the log so that only the load's calls are counted.
  fake_.calls.clear();

  // The chunk replaces that of current program 2, which takes the file's name; no program is
  // selected.
  loadPreset(*plugin_, preset, "lead.fxp");
  EXPECT_EQ(fake_.chunk, preset.chunk);
  EXPECT_EQ(fake_.programNames[2], "Shared Lead");
  EXPECT_EQ(fake_.program, 2) << "a program file selects nothing";
  const auto sets = callsOf({effSetChunk});
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].index, 1);
  // One effSetChunk with index 1 and the 144-byte size as its value.
  EXPECT_EQ(sets[0].value, ChunkLayout::kProgramSize);
}

// The bank data goes to index 0, then the saved current program 1 is selected; the names stay as
// the effect has them.
TEST_F(PresetTransferTest, LoadsABankAndSelectsTheProgramItWasSavedAt) {
  PresetFile bank = capturePreset(*plugin_, ChunkKind::Bank);
  bank.chunk = pattern(kBankSize, 5);
  bank.currentProgram = 1;
  loadPreset(*plugin_, bank, "set.fxb");
  EXPECT_EQ(fake_.bankChunk, bank.chunk);
  EXPECT_EQ(fake_.chunk, pattern(ChunkLayout::kProgramSize, 7)) << "the bank goes to index 0 only";
  EXPECT_EQ(fake_.program, 1);
  EXPECT_EQ(fake_.programNames, (std::vector<std::string>{"Default", "Crisp Air", "Hard"}));

  // With three programs, 3 and -1 are out of range, so the selection stays at 1.
  for (const VstInt32 outside : {3, -1}) {
    bank.currentProgram = outside;
    loadPreset(*plugin_, bank, "set.fxb");
    EXPECT_EQ(fake_.program, 1) << "program " << outside << " does not exist: the selection stays";
  }
}

// Each of these fails a check before any dispatch: another plug-in's id, a 143-byte program chunk,
// and a 501-byte bank against the effect's 500.
TEST_F(PresetTransferTest, RefusesWhatDoesNotFitBeforeTheEffectSeesIt) {
  const PresetFile good = capturePreset(*plugin_, ChunkKind::Program);
  PresetFile otherPlugin = good;
  otherPlugin.pluginId = CCONST('K', 'R', 'E', 'P');
  PresetFile shortChunk = good;
  shortChunk.chunk.resize(ChunkLayout::kProgramSize - 1);
  PresetFile bankOfAnotherSize = capturePreset(*plugin_, ChunkKind::Bank);
  bankOfAnotherSize.chunk.resize(kBankSize + 1);
  fake_.calls.clear();

  const auto loading = [this](const PresetFile& preset, const std::string& source) {
    return messageOf([&] { loadPreset(*plugin_, preset, source); });
  };
  EXPECT_EQ(loading(otherPlugin, "x.fxp"), "x.fxp: the preset is for plug-in 'KREP', not 'Fake'");
  EXPECT_EQ(loading(shortChunk, "x.fxp"), "x.fxp: the program chunk has 143 bytes, the plug-in expects 144");
  EXPECT_EQ(loading(bankOfAnotherSize, "x.fxb"), "x.fxb: the bank chunk has 501 bytes, the plug-in expects 500");
  // No set, rename or select reached the effect, and both chunks are as they were.
  EXPECT_TRUE(callsOf({effSetChunk, effSetProgramName, effSetProgram}).empty());
  EXPECT_EQ(fake_.chunk, good.chunk);
  EXPECT_EQ(fake_.bankChunk, pattern(kBankSize, 11));
}

// With takesChunks false, effSetChunk answers 0, and the load reports this under the source name.
TEST_F(PresetTransferTest, ReportsTheEffectsOwnRefusal) {
  PresetFile preset = capturePreset(*plugin_, ChunkKind::Program);
  preset.programName = "Refused";
  fake_.takesChunks = false;
  const std::string message = messageOf([&] { loadPreset(*plugin_, preset, "x.fxp"); });
  EXPECT_EQ(message, "x.fxp: the effect refused the program chunk (effSetChunk answered 0)");
  // The rename follows only a successful set, so a refused chunk leaves "Hard" in place.
  EXPECT_EQ(fake_.programNames[2], "Hard") << "a refused program does not take the file's name";
}

// A round trip through a real file, then a file cut short, then a missing file; neither failure
// changes the chunk that was loaded.
TEST_F(PresetTransferTest, ReadsTheFileAndNamesItsFaults) {
  const std::string path = "preset-transfer-test.fxp";
  PresetFile preset = capturePreset(*plugin_, ChunkKind::Program);
  preset.chunk = pattern(ChunkLayout::kProgramSize, 17);
  std::vector<std::uint8_t> bytes = host::encodePreset(preset);
  host::writeFileBytes(path, bytes);
  EXPECT_EQ(loadPresetFile(*plugin_, path).chunk, preset.chunk);
  EXPECT_EQ(fake_.chunk, preset.chunk);

  // Ten bytes fewer than the header's size makes the file truncated.
  bytes.resize(bytes.size() - 10);
  host::writeFileBytes(path, bytes);
  EXPECT_NE(messageOf([&] { loadPresetFile(*plugin_, path); }).find(path + ": the file is truncated"),
            std::string::npos);
  std::remove(path.c_str());
  EXPECT_NE(messageOf([&] { loadPresetFile(*plugin_, path); }).find("cannot open " + path), std::string::npos);
  EXPECT_EQ(fake_.chunk, preset.chunk);
}

// Program "1" is selected first, the file's chunk is set into it and the program is renamed, then
// a second effSetChunk writes the model into that chunk, and the parameters come last.
TEST_F(PresetTransferTest, AppliesProgramThenPresetThenModelThenParameters) {
  const std::string path = "preset-transfer-order.fxp";
  PresetFile preset = capturePreset(*plugin_, ChunkKind::Program);
  preset.chunk = pattern(ChunkLayout::kProgramSize, 19);
  preset.programName = "From File";
  host::writeFileBytes(path, host::encodePreset(preset));

  EffectSettings settings;
  settings.program = "1";
  settings.presetPath = path;
  settings.model = 6;
  settings.parameters.push_back(parseParameterAssignment("Drive=0.25"));
  fake_.calls.clear();
  std::ostringstream out;
  applyEffectSettings(*plugin_, settings, out);
  std::remove(path.c_str());

  std::vector<VstInt32> order;
  for (const FakeEffect::Call& call : callsOf({effSetProgram, effSetChunk, effSetProgramName})) {
    order.push_back(call.opcode);
  }
  EXPECT_EQ(order, (std::vector<VstInt32>{effSetProgram, effSetChunk, effSetProgramName, effSetChunk}))
      << "the program, the preset into it, then the model into the preset's chunk";
  EXPECT_EQ(fake_.programNames[1], "From File");
  EXPECT_EQ(currentModel(*plugin_), 6);
  std::vector<std::uint8_t> expected = preset.chunk;
  // Copies the four model bytes from the result, so the comparison checks that every other byte is
  // the file's.
  std::copy_n(fake_.chunk.begin() + ChunkLayout::kModelOffset, 4, expected.begin() + ChunkLayout::kModelOffset);
  EXPECT_EQ(fake_.chunk, expected) << "the model changed only its own bytes of the preset's chunk";
  EXPECT_EQ(fake_.parameterValues[0], 0.25f);
  // The report goes to out, one line per setting applied.
  EXPECT_NE(out.str().find("Preset    " + path + ": program 'From File', 144-byte chunk"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("Program   1 'From File'"), std::string::npos) << out.str();
}

// The kind comes from the last extension, ignoring case; a name with no dot or with a later
// extension means a program.
TEST(PresetFileNamesTest, KindFollowsTheExtension) {
  EXPECT_EQ(presetKindForPath("set.fxb"), ChunkKind::Bank);
  EXPECT_EQ(presetKindForPath("dir/SET.FXB"), ChunkKind::Bank);
  EXPECT_EQ(presetKindForPath("lead.fxp"), ChunkKind::Program);
  EXPECT_EQ(presetKindForPath("lead"), ChunkKind::Program);
  EXPECT_EQ(presetKindForPath("fxb"), ChunkKind::Program);
  EXPECT_EQ(presetKindForPath("set.fxb.bak"), ChunkKind::Program);
}

// Files are numbered from index + 1 and padded to the digits of the count: two digits for 24,
// three for 120.
TEST(PresetFileNamesTest, FactoryFilesAreNumberedAndSafeOnEveryFileSystem) {
  EXPECT_EQ(factoryPresetFileName(0, 24, "Default"), "01 Default.fxp");
  EXPECT_EQ(factoryPresetFileName(16, 24, "Tube Mic Pre-Amp A"), "17 Tube Mic Pre-Amp A.fxp");
  EXPECT_EQ(factoryPresetFileName(23, 24, "Vintage Vocal Exciter"), "24 Vintage Vocal Exciter.fxp");
  EXPECT_EQ(factoryPresetFileName(4, 120, "Lead"), "005 Lead.fxp") << "numbers sort as text";
  // A name of only blanks and dots leaves just the number.
  EXPECT_EQ(factoryPresetFileName(0, 3, " . "), "01.fxp") << "a name with nothing left";

  // Each reserved character becomes '_'.
  EXPECT_EQ(safeFileName("A/B\\C:D*E?F\"G<H>I|J"), "A_B_C_D_E_F_G_H_I_J");
  EXPECT_EQ(safeFileName("  Lead.. "), "Lead") << "Windows drops trailing dots and blanks";
  EXPECT_EQ(safeFileName("..."), "");
  // Tab and DEL are control bytes, so each becomes '_'.
  EXPECT_EQ(safeFileName("Bell\tTone\x7f"), "Bell_Tone_");
  // Each of the two bytes above 0x7F becomes '_'.
  EXPECT_EQ(safeFileName("Caf\xc3\xa9"), "Caf__") << "bytes outside ASCII mean different names on different systems";
  EXPECT_EQ(safeFileName("1962 Telewatt Amp"), "1962 Telewatt Amp");
}

// preset show reads nothing but the file.
TEST(PresetShowTest, PrintsTheHeaderOrTheFault) {
  // A bank is written to disk and then read back only through the "preset show" command.
  const std::string path = "preset-show-test.fxb";
  PresetFile bank;
  bank.isBank = true;
  bank.pluginId = CCONST('K', 'R', 'E', 'P');
  bank.pluginVersion = 1;
  bank.count = 24;
  bank.currentProgram = 7;
  bank.chunk.assign(4625, 1);
  host::writeFileBytes(path, host::encodePreset(bank));

  std::ostringstream out, err;
  // Expects kExitOk and one line on out for each header field.
  EXPECT_EQ(runCommandLine("kestrum-host", allCommands(), {"preset", "show", path}, out, err), kExitOk) << err.str();
  for (const char* line : {"Kind      bank ('FBCh'", "Plug-in   'KREP' 0x4B524550, version 1", "Programs  24",
                           "Current   7", "Chunk     4625 bytes"}) {
    EXPECT_NE(out.str().find(line), std::string::npos) << line << " in\n" << out.str();
  }

  std::vector<std::uint8_t> bytes = host::encodePreset(bank);
  // With the magic broken, the command returns kExitFailure and writes one line to err with the
  // program name, the path and the fault.
  bytes[0] = 'X';
  host::writeFileBytes(path, bytes);
  std::ostringstream out2, err2;
  EXPECT_EQ(runCommandLine("kestrum-host", allCommands(), {"preset", "show", path}, out2, err2), kExitFailure);
  EXPECT_EQ(err2.str(), "kestrum-host: " + path + ": not a VST preset file (no 'CcnK' header)\n");
  // Deletes the test file.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrum::cli
