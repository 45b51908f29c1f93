// State as hosts store it: program and bank chunks saved from an edited instance and loaded into
// a fresh one give the same bytes when saved again and the same audio; chunks an earlier version
// saved load to what they held; programs switched in every order keep their edits; a model number
// outside the table is kept as stored and applied as the nearest model.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Validation.h"
#include "host/PresetFile.h"

namespace kestrum::suite {
namespace {

using host::ChunkKind;

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;

// One program's edits; values are what the plug-in reports after taking them.
struct Edit {
  std::vector<float> values;
  std::int32_t model = 0;
  std::string name;
};

std::string randomName(Rng& rng) {
  std::string name;
  const int length = rng.between(1, 40);
  for (int i = 0; i < length; ++i) {
    name += static_cast<char>(rng.between(' ', '~'));
  }
  return name;
}

std::int32_t randomModel(Rng& rng) {
  // Now and then a number outside the table, which is kept as stored.
  switch (rng.below(8)) {
    case 0:
      return -rng.between(1, 1000);
    case 1:
      return rng.between(kModelCount, 1 << 20);
    default:
      return rng.below(kModelCount);
  }
}

// Random values for every parameter and a random model, on the current program.
Edit applyRandomEdit(Plugin& plugin, Rng& rng, bool quietNoiseFloor = false) {
  Edit edit;
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    plugin.setParameter(i, i == kFrGain && quietNoiseFloor ? 0.0f : rng.unit());
  }
  edit.model = randomModel(rng);
  plugin.setModel(edit.model);
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    edit.values.push_back(plugin.parameter(i));
  }
  return edit;
}

::testing::AssertionResult holds(Plugin& plugin, const Edit& edit) {
  counted(true);
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    if (plugin.parameter(i) != edit.values[i]) {
      return ::testing::AssertionFailure() << "parameter " << i << " is " << plugin.parameter(i) << ", was "
                                           << edit.values[i];
    }
  }
  const std::int32_t model = plugin.model();
  if (model != edit.model) {
    return ::testing::AssertionFailure() << "model " << model << ", was " << edit.model;
  }
  if (!edit.name.empty() && plugin.programName() != edit.name.substr(0, 24)) {
    return ::testing::AssertionFailure() << "name '" << plugin.programName() << "', was '" << edit.name << "'";
  }
  return ::testing::AssertionSuccess();
}

// One program of a chunk in tests/data, as tests/data/saved-state.txt says it loads.
struct SavedProgram {
  VstInt32 program = 0;
  Edit edit;  // the name only for a bank
  std::vector<std::string> displays;
};

struct SavedChunk {
  ChunkKind kind;
  std::vector<std::uint8_t> bytes;
  std::vector<SavedProgram> programs;
};

std::vector<SavedChunk> savedChunks() {
  const std::string directory = KESTRUM_TEST_DATA_DIR;
  std::ifstream file(directory + "/saved-state.txt");
  std::vector<SavedChunk> chunks;
  for (std::string line, word; std::getline(file, line);) {
    std::istringstream in(line);
    in >> word;
    if (word == "chunk") {
      std::string kind, name;
      in >> kind >> name;
      const ChunkKind chunkKind = kind == "bank" ? ChunkKind::Bank : ChunkKind::Program;
      chunks.push_back({chunkKind, host::readFileBytes(directory + "/" + name), {}});
    } else if (word == "program") {
      SavedProgram saved;
      in >> saved.program >> word >> saved.edit.model;
      if (in >> word && word == "name") {
        std::getline(in >> std::ws, saved.edit.name);
      }
      chunks.back().programs.push_back(saved);
    } else if (word == "values") {
      for (float value; in >> value;) chunks.back().programs.back().edit.values.push_back(value);
    } else if (word == "displays") {
      for (std::string text; in >> text;) chunks.back().programs.back().displays.push_back(text);
    }
  }
  return chunks;
}

// Runs the same input through both (started, state loaded) and compares the settled output.
void expectSameAudio(Plugin& expected, Plugin& actual, std::uint64_t seed) {
  const int frames = framesOf(0.6, kRate);
  StereoBuffer in = testSignal(frames, kRate, seed);
  StereoBuffer a, b;
  expected.render(in, a, frames, kBlock);
  actual.render(in, b, frames, kBlock);
  const int settled = framesOf(kSettleSeconds, kRate);
  EXPECT_TRUE(sane(a, 0, frames));
  EXPECT_TRUE(sane(b, 0, frames));
  EXPECT_TRUE(sameAudio(a, b, settled, frames));
}

TEST(StateTest, ProgramChunkSavedLoadedAndSavedAgainIsTheSame) {
  Rng rng(41);
  for (VstInt32 program = 0; program < kProgramCount; ++program) {
    Plugin source;
    source.open();
    source.setProgram(program);
    const Edit edit = applyRandomEdit(source, rng);
    const std::vector<std::uint8_t> saved = source.chunk(ChunkKind::Program);
    ASSERT_EQ(saved.size(), kProgramChunkSize);

    Plugin copy;
    copy.open();
    ASSERT_TRUE(counted(copy.setChunk(ChunkKind::Program, saved))) << "program " << program;
    EXPECT_TRUE(counted(copy.chunk(ChunkKind::Program) == saved)) << "program " << program;
    EXPECT_TRUE(holds(copy, edit)) << "program " << program;
  }
}

TEST(StateTest, ChunksAnEarlierVersionSavedLoadAsTheyWere) {
  // Projects hold these bytes (written by version 1.0.0, and by both Windows builds of 1.0):
  // whatever changes inside, and whichever build loads them, they must load to the same values,
  // display texts, names and models, and save back unchanged.
  const std::vector<SavedChunk> chunks = savedChunks();
  ASSERT_EQ(chunks.size(), 4u) << "tests/data/saved-state.txt";
  for (const SavedChunk& saved : chunks) {
    Plugin plugin;
    plugin.open();
    ASSERT_TRUE(counted(plugin.setChunk(saved.kind, saved.bytes)));
    EXPECT_TRUE(counted(plugin.chunk(saved.kind) == saved.bytes)) << "saved again at once";
    for (const SavedProgram& program : saved.programs) {
      SCOPED_TRACE("program " + std::to_string(program.program));
      ASSERT_EQ(program.edit.values.size(), static_cast<std::size_t>(kParameterCount));
      ASSERT_EQ(program.displays.size(), static_cast<std::size_t>(kParameterCount));
      plugin.setProgram(program.program);
      EXPECT_TRUE(holds(plugin, program.edit));
      for (VstInt32 i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(plugin.instance().parameterDisplay(i), program.displays[i]) << kParameters[i].name;
      }
    }
    EXPECT_TRUE(counted(plugin.chunk(saved.kind) == saved.bytes)) << "saved again after visiting the programs";
  }
}

TEST(StateTest, ProgramChunkGivesTheSameAudio) {
  Rng rng(42);
  for (int trial = 0; trial < 4; ++trial) {
    Plugin source;
    source.start(kRate, kBlock);
    // The FR band raises the noise floor by up to 100 dB; two instances' noise differs, so it
    // stays at 0 dB here (the bytes test covers its values).
    applyRandomEdit(source, rng, true);
    Plugin copy;
    copy.start(kRate, kBlock);
    ASSERT_TRUE(copy.setChunk(ChunkKind::Program, source.chunk(ChunkKind::Program)));
    expectSameAudio(source, copy, 50 + trial);
  }
}

TEST(StateTest, BankChunkSavedLoadedAndSavedAgainIsTheSame) {
  Rng rng(43);
  Plugin source;
  source.start(kRate, kBlock);
  std::vector<Edit> edits;
  for (VstInt32 program = 0; program < kProgramCount; ++program) {
    source.setProgram(program);
    edits.push_back(applyRandomEdit(source, rng, program == 5));
    edits.back().name = randomName(rng);
    source.setProgramName(edits.back().name);
  }
  source.setProgram(rng.below(kProgramCount));
  const std::vector<std::uint8_t> bank = source.chunk(ChunkKind::Bank);
  ASSERT_EQ(bank.size(), kBankChunkSize);

  Plugin copy;
  copy.start(kRate, kBlock);
  ASSERT_TRUE(counted(copy.setChunk(ChunkKind::Bank, bank)));
  EXPECT_TRUE(counted(copy.chunk(ChunkKind::Bank) == bank));
  for (VstInt32 program = 0; program < kProgramCount; ++program) {
    copy.setProgram(program);
    EXPECT_TRUE(holds(copy, edits[program])) << "program " << program;
  }
  // Visiting every program saved each one again, unchanged.
  EXPECT_TRUE(counted(copy.chunk(ChunkKind::Bank) == bank));

  // And the bank sounds the same from the copy.
  source.setProgram(5);
  copy.setProgram(5);
  expectSameAudio(source, copy, 60);
}

TEST(StateTest, ProgramsSwitchedInEveryOrderKeepTheirEdits) {
  Rng rng(44);
  Plugin plugin;
  plugin.start(kRate, 64);
  std::vector<Edit> edits;
  for (VstInt32 program = 0; program < kProgramCount; ++program) {
    plugin.setProgram(program);
    edits.push_back(applyRandomEdit(plugin, rng));
    edits.back().name = randomName(rng);
    plugin.setProgramName(edits.back().name);
  }
  StereoBuffer in = testSignal(64, kRate, 45);
  StereoBuffer out(64);
  // Every ordered pair of programs, with a block between switches and now and then a new edit.
  for (VstInt32 from = 0; from < kProgramCount; ++from) {
    for (VstInt32 to = 0; to < kProgramCount; ++to) {
      if (to == from) {
        continue;
      }
      plugin.setProgram(from);
      plugin.process(in.pointers(), out.pointers(), 64);
      plugin.setProgram(to);
      ASSERT_EQ(plugin.program(), to);
      ASSERT_TRUE(holds(plugin, edits[to])) << "program " << to << " after program " << from;
      plugin.process(in.pointers(), out.pointers(), 64);
      ASSERT_TRUE(sane(out, 0, 64));
      if (rng.below(4) == 0) {
        const VstInt32 index = rng.below(kParameterCount);
        plugin.setParameter(index, rng.unit());
        edits[to].values[index] = plugin.parameter(index);
      }
      if (rng.below(16) == 0) {
        edits[to].model = randomModel(rng);
        plugin.setModel(edits[to].model);
      }
    }
    plugin.hostCallback().clearCalls();
  }
}

TEST(StateTest, ModelOutsideTheTableIsKeptAndAppliedAsTheNearest) {
  // A chunk from a later version may name a model this one lacks: it is kept as stored (saving
  // the project again loses nothing) and the nearest model of the table plays.
  struct Case {
    std::int32_t stored;
    std::int32_t plays;
  };
  const Case cases[] = {{1000, kModelCount - 1}, {-7, 0}};
  for (const Case& c : cases) {
    Plugin stored;
    stored.start(kRate, kBlock);
    stored.setParameter(kDrive, 0.75f);  // +18 dB: the models differ clearly
    stored.setModel(c.stored);
    EXPECT_TRUE(counted(stored.model() == c.stored));
    Plugin copy;
    copy.open();
    ASSERT_TRUE(copy.setChunk(ChunkKind::Program, stored.chunk(ChunkKind::Program)));
    EXPECT_TRUE(counted(copy.chunk(ChunkKind::Program) == stored.chunk(ChunkKind::Program)));

    Plugin nearest;
    nearest.start(kRate, kBlock);
    nearest.setParameter(kDrive, 0.75f);
    nearest.setModel(c.plays);
    expectSameAudio(nearest, stored, 70);
  }

  // The comparison tells models apart.
  Plugin first, last;
  for (Plugin* plugin : {&first, &last}) {
    plugin->start(kRate, kBlock);
    plugin->setParameter(kDrive, 0.75f);
  }
  first.setModel(0);
  last.setModel(kModelCount - 1);
  const int frames = framesOf(0.6, kRate);
  StereoBuffer in = testSignal(frames, kRate, 71);
  StereoBuffer a, b;
  first.render(in, a, frames, kBlock);
  last.render(in, b, frames, kBlock);
  EXPECT_FALSE(sameAudio(a, b, framesOf(kSettleSeconds, kRate), frames)) << "two models sound alike";
}

}  // namespace
}  // namespace kestrum::suite
