// Hosts that interleave: many hosts snapshot the plug-in's state, ask for the program or rename
// it, even switch programs, from inside the audioMasterAutomate a program load sends; and a
// host's automation and its own slider (or the editor) write one parameter from two threads.
// Every load must end on exactly one whole program, nothing stored may be altered by being
// loaded, and a parameter's value, text, chunk cell and sound must end on one value.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Validation.h"
#include "common/ChunkLayout.h"
#include "common/LittleEndian.h"

namespace kestrum::suite {
namespace {

using host::ChunkKind;
using Bytes = std::vector<std::uint8_t>;

// One program as a chunk stores it: the parameter cells and the model.
struct ProgramImage {
  std::vector<float> values;
  std::int32_t model = 0;
};

ProgramImage imageOf(const std::uint8_t* program) {
  ProgramImage image;
  for (int i = 0; i < kParameterCount; ++i)
    image.values.push_back(LittleEndian::LoadFloat(program + ChunkLayout::kCellSize * i));
  image.model = LittleEndian::LoadInt(program + ChunkLayout::kModelOffset);
  return image;
}

ProgramImage slotOf(const Bytes& bank, int slot) { return imageOf(bank.data() + ChunkLayout::SlotOffset(slot)); }

std::string nameOf(const Bytes& bank, int slot) {
  return reinterpret_cast<const char*>(bank.data() + ChunkLayout::NameOffset(slot));
}

// The live parameters and model are exactly the image.
::testing::AssertionResult holds(Plugin& plugin, const ProgramImage& image) {
  for (int i = 0; i < kParameterCount; ++i) {
    if (plugin.parameter(i) != image.values[i])
      return ::testing::AssertionFailure() << "parameter " << i << " is " << plugin.parameter(i) << ", the program has "
                                           << image.values[i];
  }
  if (plugin.model() != image.model)
    return ::testing::AssertionFailure() << "model " << plugin.model() << ", the program has " << image.model;
  return ::testing::AssertionSuccess();
}

VstIntPtr call(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
  return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
}

// What a host does from inside each notice.
struct Interference {
  const char* name;
  std::function<void(AEffect*)> react;
};

// A program chunk with another model and every value moved.
Bytes editedProgram() {
  Plugin plugin;
  for (int i = 0; i < kParameterCount; ++i) plugin.setParameter(i, static_cast<float>((i * 37 % 100) / 100.0));
  plugin.setModel(7);
  return plugin.chunk(ChunkKind::Program);
}

// The same loads, one host leaving the plug-in alone, one interfering in every notice: every
// load ends on its whole program and the banks they save afterwards are the same.
TEST(InterleavingTest, LoadsEndWholeWhateverTheHostDoesInsideTheNotices) {
  const Bytes factory = Plugin().chunk(ChunkKind::Bank);
  const Bytes program = editedProgram();
  Bytes bank = factory;
  std::copy(program.begin(), program.end(), bank.begin() + ChunkLayout::SlotOffset(9));

  std::vector<VstIntPtr> programAnswers;
  std::vector<std::string> nameAnswers;
  const Interference interferences[] = {
      {"saves the bank and the program",
       [](AEffect* e) {
         void* data = nullptr;
         call(e, effGetChunk, 0, 0, &data);
         call(e, effGetChunk, 1, 0, &data);
       }},
      {"asks for the program and its name",
       [&](AEffect* e) {
         char name[256] = {};
         programAnswers.push_back(call(e, effGetProgram));
         call(e, effGetProgramName, 0, 0, name);
         nameAnswers.push_back(name);
       }},
  };
  for (const Interference& interference : interferences) {
    SCOPED_TRACE(interference.name);
    Plugin quiet, busy;
    busy.hostCallback().setAutomateReaction([&](AEffect* e, VstInt32, float) { interference.react(e); });
    const auto both = [&](const std::function<void(Plugin&)>& step) {
      step(quiet);
      programAnswers.clear();
      nameAnswers.clear();
      step(busy);
    };

    both([](Plugin& p) { p.setProgram(12); });
    EXPECT_TRUE(counted(holds(busy, slotOf(factory, 12))));
    for (VstIntPtr answer : programAnswers) EXPECT_EQ(answer, 12) << "effGetProgram inside a notice";
    for (const std::string& name : nameAnswers) EXPECT_EQ(name, nameOf(factory, 12));

    both([&](Plugin& p) { p.setChunk(ChunkKind::Program, program); });
    EXPECT_TRUE(counted(holds(busy, imageOf(program.data()))));
    both([](Plugin& p) { p.setProgram(3); });
    EXPECT_TRUE(counted(holds(busy, slotOf(factory, 3))));
    both([&](Plugin& p) { p.setChunk(ChunkKind::Bank, bank); });
    EXPECT_TRUE(counted(holds(busy, slotOf(factory, 3))));
    both([](Plugin& p) { p.setProgram(9); });
    EXPECT_TRUE(counted(holds(busy, imageOf(program.data()))));

    const Bytes saved = busy.chunk(ChunkKind::Bank);
    EXPECT_TRUE(counted(saved == quiet.chunk(ChunkKind::Bank))) << "the interfering host's bank differs";
    for (int slot : {0, 3, 12, 20})
      EXPECT_TRUE(counted(std::equal(saved.begin() + ChunkLayout::SlotOffset(slot),
                                     saved.begin() + ChunkLayout::SlotOffset(slot + 1),
                                     factory.begin() + ChunkLayout::SlotOffset(slot))))
          << "factory program " << slot << " was altered by being loaded";
  }
}

// A program change or a rename from inside the notices of another program change.
TEST(InterleavingTest, NestedProgramChangeAndRenameLandOnTheProgramBeingLoaded) {
  Plugin plugin;
  const Bytes factory = plugin.chunk(ChunkKind::Bank);

  bool armed = true;
  plugin.hostCallback().setAutomateReaction([&](AEffect* e, VstInt32, float) {
    if (!armed) return;
    armed = false;
    call(e, effSetProgram, 0, 3);
  });
  plugin.setProgram(7);
  EXPECT_FALSE(armed) << "program 7 sent no notice";
  EXPECT_EQ(plugin.program(), 3);
  EXPECT_TRUE(counted(holds(plugin, slotOf(factory, 3))));
  EXPECT_TRUE(counted(plugin.chunk(ChunkKind::Bank) == factory)) << "a stored program was altered";

  armed = true;
  plugin.hostCallback().setAutomateReaction([&](AEffect* e, VstInt32, float) {
    if (!armed) return;
    armed = false;
    char name[] = "Renamed In A Notice";
    call(e, effSetProgramName, 0, 0, name);
  });
  plugin.setProgram(5);
  EXPECT_EQ(plugin.programName(), "Renamed In A Notice");
  EXPECT_EQ(plugin.instance().programName(3), nameOf(factory, 3));
}

// A cell between two steps of its parameter (a chunk this plug-in did not write) is reported as
// the step the parameter lands on, once; loading the same chunk again reports nothing.
TEST(InterleavingTest, CellsBetweenStepsReportTheValueTheParameterTakes) {
  Plugin plugin;
  Bytes program = plugin.chunk(ChunkKind::Program);
  const float between = 0.6000004f;  // 0.4 of a step above 600000 of 1000000
  LittleEndian::StoreFloat(&program[ChunkLayout::kCellSize * kDrive], between);
  plugin.hostCallback().clearCalls();

  ASSERT_TRUE(plugin.setChunk(ChunkKind::Program, program));
  const std::vector<host::HostCall> notices = plugin.hostCallback().automation(plugin.effect());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].index, kDrive);
  EXPECT_EQ(notices[0].opt, plugin.parameter(kDrive));
  EXPECT_EQ(plugin.parameter(kDrive), 0.6f);

  plugin.hostCallback().clearCalls();
  ASSERT_TRUE(plugin.setChunk(ChunkKind::Program, program));
  EXPECT_TRUE(counted(plugin.hostCallback().automation(plugin.effect()).empty()));
}

// Two parties meet here once per round. Both spin, so that they leave within a few hundred
// nanoseconds of each other and their writes really overlap; a long wait yields now and then.
class SpinBarrier {
 public:
  void arriveAndWait() {
    const unsigned generation = generation_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) == 1) {
      arrived_.store(0, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    for (long spins = 1; generation_.load(std::memory_order_acquire) == generation; ++spins)
      if (spins % 4096 == 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> generation_{0};
};

// Two threads set Drive at the same instant, round after round. Afterwards the value, its text,
// the chunk cell and the sound must all be one of the two values, the same one.
TEST(InterleavingThreadTest, TwoWritersOfOneParameterEndOnOneWholeValue) {
  constexpr int kValues = 16;
  constexpr int kBlock = 256;
  std::vector<float> values;
  std::map<float, std::string> texts;
  {
    Plugin reference;
    for (int v = 0; v < kValues; ++v) {
      reference.setParameter(kDrive, static_cast<float>(v) / (kValues - 1));
      values.push_back(reference.parameter(kDrive));  // the step the parameter holds
      texts[values.back()] = reference.instance().parameterDisplay(kDrive);
    }
  }

  Plugin plugin;
  plugin.start(44100.0f, kBlock);
  SpinBarrier start, done;
  std::atomic<bool> stop{false};
  std::atomic<int> round{0};
  const auto valueFor = [&](int r, int writer) { return values[(r * 7 + writer * (1 + r % (kValues - 1))) % kValues]; };
  std::thread other([&] {
    for (;;) {
      start.arriveAndWait();
      if (stop.load(std::memory_order_acquire)) return;
      plugin.instance().setParameter(kDrive, valueFor(round.load(), 1));
      done.arriveAndWait();
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(threadRunSeconds());
  int rounds = 0;
  int torn = 0;
  for (; rounds < 200000 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    round.store(rounds);
    start.arriveAndWait();
    plugin.instance().setParameter(kDrive, valueFor(rounds, 0));
    done.arriveAndWait();

    const float value = plugin.parameter(kDrive);
    const Bytes chunk = plugin.chunk(ChunkKind::Program);
    const bool whole = (value == valueFor(rounds, 0) || value == valueFor(rounds, 1)) &&
                       plugin.instance().parameterDisplay(kDrive) == texts[value] &&
                       LittleEndian::LoadFloat(&chunk[ChunkLayout::kCellSize * kDrive]) == value;
    if (!counted(whole) && ++torn <= 3)
      ADD_FAILURE() << "round " << rounds << ": value " << value << ", text '"
                    << plugin.instance().parameterDisplay(kDrive) << "' (expected '" << texts[value]
                    << "'), written " << valueFor(rounds, 0) << " and " << valueFor(rounds, 1) << ", chunk cell "
                    << LittleEndian::LoadFloat(&chunk[ChunkLayout::kCellSize * kDrive]);

    // Now and then the sound: the engine must run on the value the parameter shows.
    if (rounds % 2000 == 1999) {
      Plugin reference;
      reference.start(44100.0f, kBlock);
      reference.setParameter(kDrive, value);
      const int frames = framesOf(kSettleSeconds + 0.1, 44100.0);
      const StereoBuffer in = testSignal(frames, 44100.0, 7, 0.5);
      StereoBuffer input = in, expected(frames), output(frames);
      reference.render(input, expected, frames, kBlock);
      plugin.dispatch(effMainsChanged, 0, 0);  // start afresh, as the reference did
      plugin.dispatch(effMainsChanged, 0, 1);
      plugin.render(input, output, frames, kBlock);
      EXPECT_TRUE(counted(sameAudio(expected, output, framesOf(kSettleSeconds, 44100.0), frames)))
          << "round " << rounds << ": the engine does not run on Drive " << value;
    }
  }
  stop.store(true, std::memory_order_release);
  start.arriveAndWait();
  other.join();
  EXPECT_EQ(torn, 0) << "of " << rounds << " rounds";
  std::printf("two writers of one parameter: %d rounds, %d torn\n", rounds, torn);
}

}  // namespace
}  // namespace kestrum::suite
