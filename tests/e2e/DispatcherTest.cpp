// Dispatcher answers a host relies on, and the opcodes the effect must leave alone.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

using Buffer = std::array<unsigned char, 1024>;

// True when every byte still holds its zero fill; the tests use it to show that an opcode wrote
// nothing.
bool allZero(const Buffer& buffer) {
  return std::all_of(buffer.begin(), buffer.end(), [](unsigned char c) { return c == 0; });
}

using DispatcherTest = PluginTest;

TEST_F(DispatcherTest, IdentifiesAsAVersion2Effect) {
  // CCONST packs the four characters into one 32-bit value; effIdentify must answer exactly that
  // value.
  EXPECT_EQ(dispatch(effIdentify), CCONST('N', 'v', 'E', 'f'));
  EXPECT_EQ(dispatch(effGetVstVersion), 2);
  EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategEffect);
  EXPECT_EQ(dispatch(effKeysRequired), 1);
  EXPECT_EQ(dispatch(effGetNumProgramCategories), 1);
}

TEST_F(DispatcherTest, AcceptsAudioSetup) {
  // Setting the rate or the block size alone answers 0, while the combined opcode answers 1.
  EXPECT_EQ(dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
  EXPECT_EQ(dispatch(effSetBlockSize, 0, 256), 0);
  EXPECT_EQ(dispatch(effSetBlockSizeAndSampleRate, 0, 512, nullptr, 44100.0f), 1);
  EXPECT_EQ(dispatch(effMainsChanged, 0, 1), 0);
  EXPECT_EQ(dispatch(effMainsChanged, 0, 0), 0);
  // Every pin below kChannels must accept a connection, on the input side and on the output side
  // alike.
  for (VstInt32 pin = 0; pin < kChannels; ++pin) {
    EXPECT_EQ(dispatch(effConnectInput, pin, 1), 1) << "input " << pin;
    EXPECT_EQ(dispatch(effConnectOutput, pin, 1), 1) << "output " << pin;
  }
  EXPECT_EQ(dispatch(effGetVu), 0);
}

TEST_F(DispatcherTest, EveryParameterCanBeAutomated) {
  // With no parameters the loop still asks about index 0, so even such an effect must answer 1 for
  // it.
  const VstInt32 count = std::max(record().numParams, 1);
  for (VstInt32 index = 0; index < count; ++index) {
    EXPECT_EQ(dispatch(effCanBeAutomated, index), 1) << "parameter " << index;
  }
}

TEST_F(DispatcherTest, DoesNotParseParameterText) {
  char text[] = "0.5";
  // Parameter 0's value is recorded, when there is one, to show afterwards that the text "0.5" was
  // not applied.
  const float before = record().numParams > 0 ? plugin().parameter(0) : 0.0f;
  EXPECT_EQ(dispatch(effString2Parameter, 0, 0, text), 0);
  // A null text pointer must also answer 0.
  EXPECT_EQ(dispatch(effString2Parameter, 0, 0, nullptr), 0);
  if (record().numParams > 0) {
    EXPECT_EQ(plugin().parameter(0), before);
  }
}

TEST_F(DispatcherTest, LeavesUnansweredTextQueriesUntouched) {
  // Each buffer is filled with '#' first, so any write, even a lone terminating zero, shows up as
  // a difference.
  for (VstInt32 opcode : {effGetEffectName, effGetVendorString, effGetProductString, effGetErrorText}) {
    std::array<char, 256> buffer;
    buffer.fill('#');
    const std::array<char, 256> before = buffer;
    EXPECT_EQ(dispatch(opcode, 0, 0, buffer.data()), 0) << "opcode " << opcode;
    EXPECT_EQ(buffer, before) << "opcode " << opcode << " wrote into the buffer";
  }
}

TEST_F(DispatcherTest, CanDoNothing) {
  char events[] = "receiveVstEvents";
  char empty[] = "";
  // effCanDo answers 0 even for a capability name a host commonly asks about.
  EXPECT_EQ(dispatch(effCanDo, 0, 0, events), 0);
  EXPECT_EQ(dispatch(effCanDo, 0, 0, empty), 0);
}

TEST_F(DispatcherTest, UnsupportedOpcodesAnswerZeroAndWriteNothing) {
  const VstInt32 opcodes[] = {
      effGetTailSize,        effIdle,           effGetIcon,
      effSetViewPosition,    effGetParameterProperties,
      effSetBypass,          effProcessEvents,  effGetVendorVersion,
      effVendorSpecific,     effSetSpeakerArrangement,
      effProcessVarIo,       effOfflineNotify,  effOfflinePrepare,
      effOfflineRun,         effGetCurrentPosition,
      effGetDestinationBuffer, effGetInputProperties,
      effGetOutputProperties,  effCopyProgram,
  };
  // Both ptr and value point at zeroed memory, so a write through either one shows up.
  for (VstInt32 opcode : opcodes) {
    // Fresh buffers for each opcode, so a write cannot be blamed on the wrong opcode.
    Buffer buffer{};
    Buffer second{};  // effSetSpeakerArrangement takes a second structure through value
    const auto value = reinterpret_cast<VstIntPtr>(second.data());
    EXPECT_EQ(dispatch(opcode, 0, value, buffer.data()), 0) << "opcode " << opcode;
    EXPECT_TRUE(allZero(buffer)) << "opcode " << opcode << " wrote through ptr";
    EXPECT_TRUE(allZero(second)) << "opcode " << opcode << " wrote through value";
  }
}

TEST_F(DispatcherTest, UnknownOpcodesAnswerZeroAndWriteNothing) {
  std::vector<VstInt32> opcodes;
  // Opcodes 59 through 100 and -1 through -10, 52 in all, are each tried with a null pointer and
  // with a buffer.
  for (VstInt32 opcode = 59; opcode <= 100; ++opcode) {
    opcodes.push_back(opcode);
  }
  for (VstInt32 opcode = -1; opcode >= -10; --opcode) {
    opcodes.push_back(opcode);
  }
  for (VstInt32 opcode : opcodes) {
    // The null pointer comes first: the effect must answer 0 without writing through it.
    EXPECT_EQ(dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode << " with a null pointer";
    Buffer buffer{};
    EXPECT_EQ(dispatch(opcode, 0, 0, buffer.data()), 0) << "opcode " << opcode << " with a buffer";
    EXPECT_TRUE(allZero(buffer)) << "opcode " << opcode << " wrote into the buffer";
  }
}

}  // namespace
}  // namespace kestrum::suite
