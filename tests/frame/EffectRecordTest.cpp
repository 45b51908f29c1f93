// The effect record, the guarded entries and the dispatcher of the effect object.
#include <gtest/gtest.h>

#include <new>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "common/ChunkLayout.h"
#include "common/PluginError.h"
#include "effect/EffParams.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "tests/support/TestHost.h"

namespace {

// Calls the entry through the record, as a host would; unset arguments default to zero.
VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// An effect whose every entry fails, to see the guards at work.
class TFailingEffect : public AudioEffectX {
 public:
  TFailingEffect(int* destroyed) : AudioEffectX(TTestHost::Callback, 1, 1), FDestroyed(destroyed) {}
  // Counts destruction so the test can see that effClose deleted the object.
  ~TFailingEffect() override { ++*FDestroyed; }
  // Only effEditOpen fails; every other opcode goes to the base dispatcher, so effIdentify and
  // effClose still work after the failures.
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
    if (opcode == effEditOpen) throw EPluginError("cannot open");
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  }
  // Not only our own errors: nothing may leave through the C boundary.
  float getParameter(VstInt32) override { throw std::bad_alloc(); }
  void setParameter(VstInt32, float) override { throw EPluginError("cannot write"); }
  // Throws a value of no exception type, which the guard reports as an unknown error.
  void process(float**, float**, VstInt32) override { throw 42; }
  void processReplacing(float**, float**, VstInt32) override { throw EPluginError("cannot replace"); }

 private:
  int* FDestroyed;
};

class EffectRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attach first: instance creation fails while the library data module is missing, as the entry
    // tests show.
    LibraryAttach();
    effect = CreateEffectInstance(TTestHost::Callback);
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override {
    if (effect) Dispatch(effect, effClose);
  }
  TTestHost host;
  AEffect* effect = nullptr;
};

}  // namespace

// Each entry catches whatever its object throws, sends the host one message naming the entry, and
// returns a neutral answer: 0 from the dispatcher and 0.0f from getParameter. Only the
// dispatcher's message adds the opcode, index and value in parentheses, here (14 7 -3).
TEST(EntryGuards, ErrorsBecomeMessagesAndNeutralAnswers) {
  TTestHost host;
  int destroyed = 0;
  auto* failing = new TFailingEffect(&destroyed);
  AEffect* e = failing->getAeffect();
  // Null channel pointers are never read: each failing override throws before looking at them.
  float* channels[2] = {nullptr, nullptr};

  EXPECT_EQ(Dispatch(e, effEditOpen, 7, -3), 0);
  EXPECT_EQ(e->getParameter(e, 0), 0.0f);
  e->setParameter(e, 0, 0.5f);
  e->process(e, channels, channels, 16);
  e->processReplacing(e, channels, channels, 16);
  const std::vector<std::string> expected = {
      "Exception during \"dispatchEffectClass\": cannot open (14 7 -3)",
      "Exception during \"getParameterClass\": std::bad_alloc",
      "Exception during \"setParameterClass\": cannot write",
      "Exception during \"processClass\": unknown error",
      "Exception during \"processClassReplacing\": cannot replace",
  };
  EXPECT_EQ(host.Messages, expected);

  // The instance stays usable after a failure, and effClose destroys it with answer 1.
  EXPECT_EQ(Dispatch(e, effIdentify), CCONST('N', 'v', 'E', 'f'));
  EXPECT_EQ(Dispatch(e, effClose), 1);
  EXPECT_EQ(destroyed, 1);
}

TEST(EntryGuards, ForeignOrNullRecordsAreRefused) {
  AEffect bogus{};
  AEffect* e = nullptr;
  {
    // The test host lives only inside this block, so the calls below run with no host object
    // alive.
    TTestHost host;
    LibraryAttach();
    e = CreateEffectInstance(TTestHost::Callback);
  }
  ASSERT_NE(e, nullptr);
  // The entries check the record they are handed: a null pointer or a zero-filled record answers 0
  // from the dispatcher and 0.0f from getParameter, the other entries return without failing the
  // test, and the real record still closes afterwards.
  EXPECT_EQ(e->dispatcher(nullptr, effIdentify, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(e->dispatcher(&bogus, effIdentify, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(e->getParameter(nullptr, 0), 0.0f);
  e->setParameter(&bogus, 0, 0.5f);
  e->processReplacing(nullptr, nullptr, nullptr, 64);
  Dispatch(e, effClose);
}

TEST_F(EffectRecordTest, RecordIsFilledFromTheHostSettings) {
  // Every field the host reads is fixed at creation, including the reserved ones, and the future
  // bytes are all zero.
  EXPECT_EQ(effect->magic, 0x56737450);
  EXPECT_EQ(effect->numPrograms, 24);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->flags, 0x39);
  EXPECT_EQ(effect->uniqueID, CCONST('K', 'R', 'E', 'P'));
  EXPECT_EQ(effect->version, 1);
  EXPECT_EQ(effect->initialDelay, 0);
  EXPECT_EQ(effect->ioRatio, 1.0f);
  EXPECT_EQ(effect->user, nullptr);
  EXPECT_EQ(effect->resvd1, 0);
  EXPECT_EQ(effect->resvd2, 0);
  const char zeros[sizeof(effect->future)] = {};
  EXPECT_EQ(std::memcmp(effect->future, zeros, sizeof(zeros)), 0);
  auto* base = static_cast<TVSTEffectBase*>(effect->object);
  // numParams matches the length of the parameter host's list.
  EXPECT_EQ(effect->numParams, base->DataModule()->ParamHost()->Parameters.Count());
}

TEST(UniqueIdPacking, ShortIdsArePaddedAndLongOnesCut) {
  // PackUniqueId keeps the first four characters and pads a shorter string with 'x': "AB" gives A,
  // B, x, x, and the empty string four x's.
  EXPECT_EQ(TVSTEffectBase::PackUniqueId("KREP"), CCONST('K', 'R', 'E', 'P'));
  EXPECT_EQ(TVSTEffectBase::PackUniqueId("AB"), CCONST('A', 'B', 'x', 'x'));
  EXPECT_EQ(TVSTEffectBase::PackUniqueId(""), CCONST('x', 'x', 'x', 'x'));
  EXPECT_EQ(TVSTEffectBase::PackUniqueId("KREPLACE"), CCONST('K', 'R', 'E', 'P'));
}

TEST_F(EffectRecordTest, ProgramNumbersOutsideTheVisibleProgramsAreIgnored) {
  // Through the dispatcher only 0 to 23 are taken: 23 is the last visible program, and 24, -1 and
  // INT32_MIN all leave it selected.
  Dispatch(effect, effSetProgram, 0, 23);
  EXPECT_EQ(Dispatch(effect, effGetProgram), 23);
  Dispatch(effect, effSetProgram, 0, 24);
  Dispatch(effect, effSetProgram, 0, -1);
  Dispatch(effect, effSetProgram, 0, static_cast<VstIntPtr>(INT32_MIN));
  EXPECT_EQ(Dispatch(effect, effGetProgram), 23);

  // Called directly, a number beyond the last visible program selects the last one.
  auto* base = static_cast<TVSTEffectBase*>(effect->object);
  base->setProgram(40);
  EXPECT_EQ(base->getProgram(), 23);
}

TEST_F(EffectRecordTest, ProgramNamesKeepFortyAndShowTwentyFourCharacters) {
  char name[128];
  // Filled with '#' so that a name written without its terminator would fail the string compare.
  std::memset(name, '#', sizeof(name));
  EXPECT_EQ(Dispatch(effect, effGetProgramName, 0, 0, name), 0);
  EXPECT_STREQ(name, "Default");

  char longName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";  // 50 characters
  // A 50-character name is read back cut to its first 24.
  Dispatch(effect, effSetProgramName, 0, 0, longName);
  Dispatch(effect, effGetProgramName, 0, 0, name);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWX");

  // Indexed reads see the stored name without switching programs.
  EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 0, -1, name), 1);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 23, 0, name), 1);
  EXPECT_STREQ(name, "Vintage Vocal Exciter");
  std::strcpy(name, "untouched");
  // Value 3, index 24 and index -1 all answer 0 and leave the buffer untouched, which the final
  // compare checks.
  EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 0, 3, name), 0);
  EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 24, -1, name), 0);
  EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, -1, 0, name), 0);
  EXPECT_STREQ(name, "untouched");
}

TEST_F(EffectRecordTest, NullPointersAreRefusedWhereTheEffectWouldWrite) {
  // Each of these opcodes reads or writes through ptr and answers 0 when ptr is null.
  for (VstInt32 opcode : std::initializer_list<VstInt32>{effGetProgramName, effSetProgramName, effGetParamLabel, effGetParamDisplay,
                          effGetParamName, effEditGetRect, effGetChunk, effSetChunk, effGetProgramNameIndexed,
                          effCanDo, effGetEffectName, effString2Parameter})
    EXPECT_EQ(Dispatch(effect, opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
}

TEST_F(EffectRecordTest, OpcodeAnswers) {
  char buffer[256];
  std::strcpy(buffer, "keep me");
  EXPECT_EQ(Dispatch(effect, effIdentify), 0x4E764566);
  EXPECT_EQ(Dispatch(effect, effGetVu), 0);
  EXPECT_EQ(Dispatch(effect, effEditDraw), 0);
  EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 999), 1);
  EXPECT_EQ(Dispatch(effect, effGetNumProgramCategories), 1);
  EXPECT_EQ(Dispatch(effect, effGetPlugCategory), kPlugCategEffect);
  EXPECT_EQ(Dispatch(effect, effConnectInput), 1);
  EXPECT_EQ(Dispatch(effect, effConnectOutput), 1);
  EXPECT_EQ(Dispatch(effect, effKeysRequired), 1);
  EXPECT_EQ(Dispatch(effect, effGetVstVersion), 2);
  // canDo answers 0 both for an ordinary word and for the empty string.
  EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, buffer), 0);
  EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("")), 0);
  // The name, vendor, product and error-text queries answer 0 and write nothing, so the buffer
  // still holds its first contents.
  for (VstInt32 opcode : std::initializer_list<VstInt32>{effGetEffectName, effGetVendorString, effGetProductString, effGetErrorText})
    EXPECT_EQ(Dispatch(effect, opcode, 0, 0, buffer), 0);
  EXPECT_STREQ(buffer, "keep me");
  // Every opcode below 0 or above effGetVstVersion, up to 100, answers 0 even with every argument
  // set.
  for (VstInt32 opcode = -10; opcode <= 100; ++opcode) {
    if (opcode >= 0 && opcode <= effGetVstVersion) continue;
    EXPECT_EQ(Dispatch(effect, opcode, -1, -1, buffer, 1.0f), 0) << "opcode " << opcode;
  }
  void* chunk = nullptr;
  // Index 1 asks for the current program's chunk and index 0 for the whole bank; the answer is the
  // byte size, and the data pointer is written through ptr.
  EXPECT_EQ(Dispatch(effect, effGetChunk, 1, 0, &chunk), ChunkLayout::kProgramSize);
  EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, &chunk), ChunkLayout::kBankSize);
  // A program chunk one byte short is refused.
  EXPECT_EQ(Dispatch(effect, effSetChunk, 1, ChunkLayout::kProgramSize - 1, buffer), 0);
}

TEST_F(EffectRecordTest, SampleRateAndBlockSizeReachTheParameterHost) {
  auto* base = static_cast<TVSTEffectBase*>(effect->object);
  TVSTParameterHost* paramHost = base->DataModule()->ParamHost();

  // Rates are rounded to the nearest whole hertz: 48000.4 gives 48000.
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.4f);
  EXPECT_EQ(paramHost->SamplingFrequency(), 48000);
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 22050.5f);  // ties go to even
  EXPECT_EQ(paramHost->SamplingFrequency(), 22050);
  Dispatch(effect, effSetBlockSize, 0, 512);
  EXPECT_EQ(paramHost->BlockSize(), 512);

  // Rates and sizes that no stream has are refused.
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, std::nanf(""));
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, -44100.0f);
  Dispatch(effect, effSetBlockSize, 0, 0);
  // NaN, negative rates and a zero block size are refused and change nothing: the stored rate is
  // still the float 22050.5, not its rounding.
  EXPECT_EQ(base->getSampleRate(), 22050.5f);
  EXPECT_EQ(paramHost->BlockSize(), 512);

  // The combined request reaches the parameter host like the two separate ones: some hosts
  // announce the stream with it alone.
  EXPECT_EQ(Dispatch(effect, effSetBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f), 1);
  EXPECT_EQ(base->getBlockSize(), 256);
  EXPECT_EQ(base->getSampleRate(), 96000.0f);
  EXPECT_EQ(paramHost->BlockSize(), 256);
  EXPECT_EQ(paramHost->SamplingFrequency(), 96000);
  // It refuses what the separate requests refuse, and keeps what was stored.
  EXPECT_EQ(Dispatch(effect, effSetBlockSizeAndSampleRate, 0, 0, nullptr, 48000.0f), 1);
  EXPECT_EQ(Dispatch(effect, effSetBlockSizeAndSampleRate, 0, 128, nullptr, std::nanf("")), 1);
  EXPECT_EQ(paramHost->BlockSize(), 256);
  EXPECT_EQ(paramHost->SamplingFrequency(), 96000);
}

TEST_F(EffectRecordTest, RatesBeyondAnIntegerHzAreKeptWithinRange) {
  auto* base = static_cast<TVSTEffectBase*>(effect->object);
  TVSTParameterHost* paramHost = base->DataModule()->ParamHost();
  // Finite and positive, so accepted; rounding them to an int32_t would overflow.
  for (float rate : {3e9f, 1e30f, std::numeric_limits<float>::max()}) {
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    // Rates past INT32_MAX saturate at INT32_MAX, through both the single and the combined
    // request.
    EXPECT_EQ(paramHost->SamplingFrequency(), INT32_MAX) << rate;
    // Going back to 44100 between the two requests makes the combined one start from a different
    // stored rate.
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(effect, effSetBlockSizeAndSampleRate, 0, 512, nullptr, rate);
    EXPECT_EQ(paramHost->SamplingFrequency(), INT32_MAX) << rate;
  }
  Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 0.25f);
  // 0.25 is positive and accepted, and it rounds to 0 Hz.
  EXPECT_EQ(paramHost->SamplingFrequency(), 0);
}

TEST_F(EffectRecordTest, VersionOneHostCalls) {
  auto* base = static_cast<TVSTEffectBase*>(effect->object);
  // The host's version answer passes through, and an answer of 0 is taken as version 1.
  EXPECT_EQ(base->getMasterVersion(), 2400);
  host.setVersionAnswer(0);
  EXPECT_EQ(base->getMasterVersion(), 1);
  EXPECT_TRUE(base->isInputConnected(0));  // the test host answers 0
  EXPECT_TRUE(base->isOutputConnected(1));
  // The last host call is the output query: audioMasterPinConnected with the pin number as index
  // and value 1, sent with this record.
  const THostCall last = host.calls().back();
  EXPECT_EQ(last.opcode, audioMasterPinConnected);
  EXPECT_EQ(last.index, 1);
  EXPECT_EQ(last.value, 1);
  EXPECT_EQ(last.effect, effect);
}

// The record as hosts of either word size lay it out: 32-bit hosts read the 144-byte record
// with 4-byte pointers, 64-bit hosts the 192-byte one with every pointer-sized field 8-aligned.
TEST(EffectRecordLayout, FieldsSitWhereHostsOfThisWordSizeReadThem) {
  // Each field's actual offset, beside the offsets expected for 32-bit and for 64-bit hosts.
  struct TField {
    const char* Name;
    size_t Offset, Offset32, Offset64;
  };
  const TField fields[] = {
      {"magic", offsetof(AEffect, magic), 0, 0},
      {"dispatcher", offsetof(AEffect, dispatcher), 4, 8},
      {"process", offsetof(AEffect, process), 8, 16},
      {"setParameter", offsetof(AEffect, setParameter), 12, 24},
      {"getParameter", offsetof(AEffect, getParameter), 16, 32},
      {"numPrograms", offsetof(AEffect, numPrograms), 20, 40},
      {"numParams", offsetof(AEffect, numParams), 24, 44},
      {"numInputs", offsetof(AEffect, numInputs), 28, 48},
      {"numOutputs", offsetof(AEffect, numOutputs), 32, 52},
      {"flags", offsetof(AEffect, flags), 36, 56},
      {"resvd1", offsetof(AEffect, resvd1), 40, 64},
      {"resvd2", offsetof(AEffect, resvd2), 44, 72},
      {"initialDelay", offsetof(AEffect, initialDelay), 48, 80},
      {"realQualities", offsetof(AEffect, realQualities), 52, 84},
      {"offQualities", offsetof(AEffect, offQualities), 56, 88},
      {"ioRatio", offsetof(AEffect, ioRatio), 60, 92},
      {"object", offsetof(AEffect, object), 64, 96},
      {"user", offsetof(AEffect, user), 68, 104},
      {"uniqueID", offsetof(AEffect, uniqueID), 72, 112},
      {"version", offsetof(AEffect, version), 76, 116},
      {"processReplacing", offsetof(AEffect, processReplacing), 80, 120},
      {"future", offsetof(AEffect, future), 84, 128},
  };
  // The expected column is chosen by this build's pointer size.
  const bool wide = sizeof(void*) == 8;
  for (const TField& field : fields) EXPECT_EQ(field.Offset, wide ? field.Offset64 : field.Offset32) << field.Name;
  EXPECT_EQ(sizeof(AEffect), wide ? 192u : 144u);
  // VstIntPtr is checked to be pointer-sized on either word size.
  EXPECT_EQ(sizeof(VstIntPtr), sizeof(void*));
  // The editor's rectangle is four 16-bit fields whatever the word size.
  EXPECT_EQ(sizeof(ERect), 8u);
}
