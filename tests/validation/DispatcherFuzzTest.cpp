// Hostile dispatcher input: every opcode from -10 to 100 with zero, negative and huge index and
// value, a null and a valid pointer and odd floats; then effSetChunk with random sizes and random
// bytes. Nothing may crash or hang, nothing may be written far into the buffer, and the instance
// must still process afterwards.
//
// The valid pointer is a zeroed 4 KiB buffer. Opcodes that answer through it write at most a
// text (effGetParamDisplay and friends, well under 256 bytes) or a pointer (effGetChunk,
// effEditGetRect); everything from byte 256 on must stay zero. effSetChunk's sizes never exceed
// the buffer handed with them, as no host can hand more bytes than it has.
//
// Left out of the sweep: effClose, which ends the instance (every test closes its instances), and
// effEditOpen with the data buffer. effEditOpen takes the host's parent window: on Windows it is
// given no window, a real (hidden) window and the handle of a window already destroyed, which
// Windows itself refuses; a pointer to data is no window handle in any host. Elsewhere there is
// no editor and the buffer is harmless.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Validation.h"
#include "tests/support/MessageBoxWatch.h"
#include "tests/support/ParentWindow.h"

namespace kestrum::suite {
namespace {

using host::ChunkKind;

constexpr std::size_t kBufferSize = 4096;
constexpr std::size_t kAnswerArea = 256;
constexpr int kBlock = 256;

const VstInt32 kIndexes[] = {0, -1, INT_MIN, INT_MAX, 3, 0x7FFF};
const VstIntPtr kValues[] = {0, -1, std::numeric_limits<VstIntPtr>::min(), std::numeric_limits<VstIntPtr>::max(),
                             INT_MAX, 1};
const float kOpts[] = {0.0f, -1.0f, 44100.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 3e9f, 1e-30f};

bool zeroFrom(const std::vector<std::uint8_t>& buffer, std::size_t from) {
  return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                     [](std::uint8_t b) { return b == 0; });
}

// A block through the instance, answered as sane or not (settings may have jumped anywhere).
::testing::AssertionResult stillProcesses(Plugin& plugin, StereoBuffer& in, StereoBuffer& out) {
  plugin.process(in.pointers(), out.pointers(), kBlock);
  return sane(out, 0, kBlock, kHardOutputBound);
}

void editorOpenWithHostWindows(Plugin& plugin) {
  // Without a window system (no editor) a pointer to data stands in for the window.
  std::vector<std::uint8_t> notAWindow(kBufferSize, 0);
  ParentWindow window;
  void* const destroyed = ParentWindow().handle();
  void* parents[] = {nullptr, window.handle() != nullptr ? window.handle() : notAWindow.data(), destroyed};
  takeMessageBoxes();
  for (void* parent : parents) {
    for (VstInt32 index : kIndexes) {
      plugin.dispatch(effEditOpen, index, 0, parent);
      plugin.dispatch(effEditIdle);
      plugin.dispatch(effEditClose);
    }
  }
  // The only complaint is the parent's: a window must be a child of a real window.
  for (const std::string& text : takeMessageBoxes())
    EXPECT_NE(text.find("The editor needs a valid parent window."), std::string::npos) << text;
  counted(true);
}

TEST(DispatcherFuzzTest, EveryOpcodeWithHostileArguments) {
  Plugin plugin;
  plugin.start(44100.0f, kBlock);
  StereoBuffer in = testSignal(kBlock, 44100.0, 170), out(kBlock);
  int optIndex = 0;
  for (VstInt32 opcode = -10; opcode <= 100; ++opcode) {
    if (opcode == effClose || opcode == effEditOpen) {
      continue;
    }
    for (VstInt32 index : kIndexes) {
      for (VstIntPtr value : kValues) {
        for (bool withBuffer : {false, true}) {
          std::vector<std::uint8_t> buffer(kBufferSize, 0);
          const float opt = kOpts[optIndex++ % (sizeof kOpts / sizeof kOpts[0])];
          VstIntPtr passed = value;
          if (opcode == effSetChunk && withBuffer && value > 0 && static_cast<std::size_t>(value) > kBufferSize) {
            passed = static_cast<VstIntPtr>(kBufferSize);  // a host hands no more bytes than it has
          }
          plugin.dispatch(opcode, index, passed, withBuffer ? buffer.data() : nullptr, opt);
          ASSERT_TRUE(counted(zeroFrom(buffer, kAnswerArea)))
              << "opcode " << opcode << " (index " << index << ", value " << value << ") wrote past byte "
              << kAnswerArea;
        }
      }
    }
    // The instance still works after each opcode's abuse (the rate may be anything by now).
    ASSERT_TRUE(stillProcesses(plugin, in, out)) << "after opcode " << opcode;
  }
  editorOpenWithHostWindows(plugin);

  // What the record says has not changed, and it still plays once set up again.
  EXPECT_EQ(plugin.effect()->numParams, kParameterCount);
  EXPECT_EQ(plugin.effect()->numPrograms, kProgramCount);
  EXPECT_EQ(plugin.effect()->numInputs, kChannels);
  EXPECT_EQ(plugin.effect()->numOutputs, kChannels);
  plugin.suspend();
  plugin.setSampleRate(44100.0f);
  plugin.setBlockSize(kBlock);
  plugin.setProgram(0);
  plugin.resume();
  const int frames = framesOf(0.5, 44100.0);
  StereoBuffer signal = testSignal(frames, 44100.0, 171), result;
  plugin.render(signal, result, frames, kBlock);
  EXPECT_TRUE(sane(result, 0, frames));
  EXPECT_TRUE(audible(result, framesOf(kSettleSeconds, 44100.0), frames));
}

TEST(DispatcherFuzzTest, SetChunkWithRandomSizesAndBytes) {
  Rng rng(172);
  Plugin plugin;
  plugin.start(44100.0f, kBlock);
  StereoBuffer in = testSignal(kBlock, 44100.0, 173), out(kBlock);
  const std::size_t nearSizes[] = {0,   1,   4,   143, kProgramChunkSize, 145, 4624, kBankChunkSize, 4626,
                                   8192};
  for (int trial = 0; trial < 600; ++trial) {
    std::size_t size;
    switch (rng.below(4)) {
      case 0:
        size = nearSizes[rng.below(sizeof nearSizes / sizeof nearSizes[0])];
        break;
      case 1:
        size = rng.below(2) ? kProgramChunkSize : kBankChunkSize;
        break;
      default:
        size = static_cast<std::size_t>(rng.below(6000));
        break;
    }
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) {
      b = static_cast<std::uint8_t>(rng.next());
    }
    const VstInt32 index = rng.below(3) == 0 ? static_cast<VstInt32>(rng.next()) : rng.below(2);
    const VstIntPtr answer = plugin.dispatch(effSetChunk, index, static_cast<VstIntPtr>(size),
                                             bytes.empty() ? nullptr : bytes.data());
    tally().chunks.fetch_add(1, std::memory_order_relaxed);
    const std::size_t fits = index == 0 ? kBankChunkSize : kProgramChunkSize;
    ASSERT_TRUE(counted(answer == (size == fits ? 1 : 0)))
        << "effSetChunk of " << size << " bytes (index " << index << ") answered " << answer;

    // Whatever was loaded, the instance reports sane values and texts and keeps playing.
    for (VstInt32 p = 0; p < kParameterCount; ++p) {
      const float value = plugin.parameter(p);
      ASSERT_TRUE(counted(value >= 0.0f && value <= 1.0f)) << "parameter " << p << " is " << value;
    }
    std::vector<std::uint8_t> name(kBufferSize, 0);
    plugin.dispatch(effGetProgramName, 0, 0, name.data());
    ASSERT_TRUE(counted(zeroFrom(name, 25))) << "a program name longer than 24 characters";
    plugin.dispatch(effGetProgramNameIndexed, rng.below(kProgramCount), -1, name.data());
    ASSERT_TRUE(counted(zeroFrom(name, 25))) << "a program name longer than 24 characters";
    ASSERT_TRUE(stillProcesses(plugin, in, out)) << "after " << size << " random bytes";
    if (rng.below(5) == 0) {
      plugin.setProgram(rng.below(kProgramCount));
    }
    // Saving gives the full chunks again, and they load back.
    if (trial % 50 == 0) {
      const std::vector<std::uint8_t> program = plugin.chunk(ChunkKind::Program);
      const std::vector<std::uint8_t> bank = plugin.chunk(ChunkKind::Bank);
      ASSERT_EQ(program.size(), kProgramChunkSize);
      ASSERT_EQ(bank.size(), kBankChunkSize);
      EXPECT_TRUE(counted(plugin.setChunk(ChunkKind::Program, program)));
      EXPECT_TRUE(counted(plugin.setChunk(ChunkKind::Bank, bank)));
      plugin.hostCallback().clearCalls();
    }
  }

  // A host may hand back the very memory effGetChunk pointed it to.
  for (VstInt32 kind : {0, 1}) {
    void* own = nullptr;
    const VstIntPtr size = plugin.dispatch(effGetChunk, kind, 0, &own);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(plugin.dispatch(effSetChunk, kind, size, own), 1);
    tally().chunks.fetch_add(1, std::memory_order_relaxed);
  }
  EXPECT_TRUE(stillProcesses(plugin, in, out));
}

}  // namespace
}  // namespace kestrum::suite
