// Programs, the factory bank, chunks and the compare slot, through the effect's dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effect/EffParams.h"
#include "effect/FactoryBank.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "tests/support/TestHost.h"

namespace {

constexpr int kProgramSize = 144;
constexpr int kBankSize = 4625;
constexpr int kModelOffset = 84;

uint32_t WordAt(const uint8_t* bytes, int offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

float FloatAt(const uint8_t* bytes, int offset) {
  const uint32_t bits = WordAt(bytes, offset);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

void PutFloat(std::vector<uint8_t>& bytes, int offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void PutWord(std::vector<uint8_t>& bytes, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

class ProgramStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryAttach();
    record = CreateEffectInstance(TTestHost::Callback);
    ASSERT_NE(record, nullptr);
    effect = static_cast<TVSTEffectBase*>(record->object);
    params = &effect->DataModule()->ParamHost()->Parameters;
  }
  void TearDown() override { record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f); }

  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return record->dispatcher(record, opcode, index, value, ptr, 0.0f);
  }
  std::vector<uint8_t> Chunk(bool program) {
    void* data = nullptr;
    const VstIntPtr size = Dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
  }
  VstIntPtr SetChunk(std::vector<uint8_t> bytes, bool program, VstIntPtr size = -1) {
    return Dispatch(effSetChunk, program ? 1 : 0, size < 0 ? static_cast<VstIntPtr>(bytes.size()) : size, bytes.data());
  }
  std::string ProgramName() {
    char name[64] = {};
    Dispatch(effGetProgramName, 0, 0, name);
    return name;
  }
  int32_t ModelIndex() { return static_cast<TEffParameters*>(effect->DataModule())->ModelIndex(); }
  int32_t Value(const char* name) { return params->ParamByName(name)->CurValue(); }

  TTestHost host;
  AEffect* record = nullptr;
  TVSTEffectBase* effect = nullptr;
  TVSTParameters* params = nullptr;
};

}  // namespace

TEST_F(ProgramStoreTest, FactoryBankBytesFollowTheProgramTable) {
  const std::vector<uint8_t> bank = Chunk(false);
  ASSERT_EQ(bank.size(), static_cast<size_t>(kBankSize));
  const FactoryBank::TFactoryProgram* programs = FactoryBank::Programs();
  for (int slot = 1; slot < 25; ++slot) {  // slot 0 now holds the live values, the same here
    SCOPED_TRACE(programs[slot].Name);
    const uint8_t* cells = bank.data() + slot * kProgramSize;
    for (int i = 0; i < 18; ++i) {
      const int32_t minValue = params->operator[](i).MinValue();
      const float expected = static_cast<float>((programs[slot].Values[i] - minValue) / double(1000000 - minValue));
      EXPECT_EQ(FloatAt(cells, 4 * i), expected) << "cell " << i;
    }
    EXPECT_EQ(WordAt(cells, 72), static_cast<uint32_t>(programs[slot].ReservedCell18));
    EXPECT_EQ(WordAt(cells, 76), 0u);
    EXPECT_EQ(WordAt(cells, 80), 0u);
    EXPECT_EQ(WordAt(cells, kModelOffset), static_cast<uint32_t>(programs[slot].ModelIndex));
    for (int offset = 88; offset < kProgramSize; offset += 4) EXPECT_EQ(WordAt(cells, offset), 0u);
    const char* name = reinterpret_cast<const char*>(bank.data()) + 25 * kProgramSize + slot * 41;
    EXPECT_STREQ(name, programs[slot].Name);
    for (size_t k = std::strlen(name); k < 41; ++k) EXPECT_EQ(name[k], 0) << "name cell byte " << k;
  }
  // Two byte-level spot checks: little-endian cells at their offsets.
  const uint8_t* enliven = bank.data() + 20 * kProgramSize;
  EXPECT_EQ(enliven[kModelOffset], 5);
  EXPECT_EQ(enliven[72], 6);
  const float crispDrive = 0.6575f;
  EXPECT_EQ(std::memcmp(bank.data() + kProgramSize, &crispDrive, 4), 0);
}

TEST_F(ProgramStoreTest, CreationLoadsDefaultAndReportsOnlyItsOneDifference) {
  EXPECT_EQ(ProgramName(), "Default");
  const auto automations = TTestHost::AutomateCalls();
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 4);  // "EQ 1 Q": 40001 instead of 200000
  EXPECT_EQ(automations[0].opt, params->operator[](4).NormalizedValue());
  EXPECT_EQ(Value("EQ 1 Q"), 40001);
  char name[64];
  EXPECT_EQ(Dispatch(effGetProgramNameIndexed, 24, -1, name), 0);
  EXPECT_EQ(Dispatch(effGetProgramNameIndexed, 23, 0, name), 1);
  EXPECT_STREQ(name, "Vintage Vocal Exciter");
}

TEST_F(ProgramStoreTest, SwitchingProgramsLoadsThemAndKeepsEdits) {
  TTestHost::Calls.clear();
  Dispatch(effSetProgram, 0, 20);  // "Enliven": model 5
  EXPECT_EQ(ProgramName(), "Enliven");
  EXPECT_EQ(Value("Drive"), 755500);
  EXPECT_EQ(ModelIndex(), 5);
  // Every changed parameter is reported once: all but "Dry Gain", which is off in both.
  EXPECT_EQ(TTestHost::AutomateCalls().size(), 17u);

  effect->setParameter(0, 0.25f);  // edit Enliven
  Dispatch(effSetProgram, 0, 1);
  EXPECT_EQ(Value("Drive"), 657500);
  EXPECT_EQ(ModelIndex(), 1);
  Dispatch(effSetProgram, 0, 20);
  EXPECT_EQ(Value("Drive"), 250000);  // the edit survived the round trip
}

TEST_F(ProgramStoreTest, ChunksReflectLiveChangesAndWrongSizesAreRefused) {
  effect->setParameter(1, 0.75f);
  std::vector<uint8_t> program = Chunk(true);
  ASSERT_EQ(program.size(), static_cast<size_t>(kProgramSize));
  EXPECT_EQ(FloatAt(program.data(), 4), 0.75f);
  const std::vector<uint8_t> bank = Chunk(false);
  EXPECT_EQ(FloatAt(bank.data(), 4), 0.75f);

  std::vector<uint8_t> changed = program;
  PutFloat(changed, 0, 0.125f);
  PutWord(changed, kModelOffset, 7);
  for (VstIntPtr size : {143, 145, 0, -1, 4625})
    EXPECT_EQ(SetChunk(changed, true, size == -1 ? 1 << 30 : size), 0) << size;
  EXPECT_EQ(Dispatch(effSetChunk, 1, kProgramSize, nullptr), 0);
  EXPECT_EQ(Value("Drive"), 500000);
  EXPECT_EQ(ModelIndex(), 0);

  EXPECT_EQ(SetChunk(changed, true), 1);
  EXPECT_EQ(Value("Drive"), 125000);
  EXPECT_EQ(ModelIndex(), 7);
  EXPECT_EQ(Chunk(true), changed);  // in, then out: the same bytes

  std::vector<uint8_t> shortBank = bank;
  shortBank.pop_back();
  EXPECT_EQ(SetChunk(shortBank, false), 0);
  EXPECT_EQ(SetChunk(bank, false), 1);
  EXPECT_EQ(Value("Drive"), 500000);
  EXPECT_EQ(Value("Out Gain"), 750000);
  EXPECT_EQ(Dispatch(effGetProgram), 0);
}

TEST_F(ProgramStoreTest, HostileCellsAreClampedAndOddModelsKeptAsStored) {
  std::vector<uint8_t> program = Chunk(true);
  PutFloat(program, 0, std::numeric_limits<float>::quiet_NaN());
  PutFloat(program, 4, std::numeric_limits<float>::infinity());
  PutFloat(program, 8, -std::numeric_limits<float>::infinity());
  PutFloat(program, 12, 7.5f);
  PutFloat(program, 16, -3.0f);
  PutWord(program, kModelOffset, 12);
  ASSERT_EQ(SetChunk(program, true), 1);
  EXPECT_EQ(Value("Drive"), 0);
  EXPECT_EQ(Value("Out Gain"), 1000000);
  EXPECT_EQ(Value("EQ 1 Freq"), 0);
  EXPECT_EQ(Value("EQ 1 Gain"), 1000000);
  EXPECT_EQ(Value("EQ 1 Q"), 1);
  EXPECT_EQ(ModelIndex(), 12);  // applied as the last model, stored as it came
  const std::vector<uint8_t> out = Chunk(true);
  EXPECT_EQ(WordAt(out.data(), kModelOffset), 12u);
  EXPECT_EQ(FloatAt(out.data(), 0), 0.0f);
  EXPECT_EQ(FloatAt(out.data(), 4), 1.0f);

  // Names without a terminator are read with their limit.
  std::vector<uint8_t> bank = Chunk(false);
  std::memset(bank.data() + 25 * kProgramSize, 'A', 41);
  ASSERT_EQ(SetChunk(bank, false), 1);
  EXPECT_EQ(ProgramName(), std::string(24, 'A'));
  char name[64];
  Dispatch(effGetProgramNameIndexed, 0, 0, name);
  EXPECT_EQ(std::string(name), std::string(24, 'A'));
}

TEST_F(ProgramStoreTest, CopyChangeExchangeExchange) {
  TVSTParameterHost* paramHost = effect->DataModule()->ParamHost();
  effect->setParameter(0, 0.625f);
  paramHost->OnCopy();
  effect->setParameter(0, 0.125f);
  paramHost->OnExchange();
  EXPECT_EQ(Value("Drive"), 625000);
  paramHost->OnExchange();
  EXPECT_EQ(Value("Drive"), 125000);
  // Copy loads nothing and leaves the current slot alone.
  TTestHost::Calls.clear();
  paramHost->OnCopy();
  EXPECT_TRUE(TTestHost::AutomateCalls().empty());
}

TEST_F(ProgramStoreTest, ResetRestoresTheDeclaredDefaultsAndReportsOnlyChanges) {
  Dispatch(effSetProgram, 0, 7);  // "Overthrust": model 2
  TTestHost::Calls.clear();
  effect->DataModule()->ParamHost()->OnReset();
  for (int i = 0; i < params->Count(); ++i) EXPECT_EQ((*params)[i].CurValue(), (*params)[i].DefValue()) << i;
  EXPECT_EQ(ModelIndex(), 0);
  // Parameters already at their default ("Dry Gain", off) are not reported.
  const auto automations = TTestHost::AutomateCalls();
  EXPECT_EQ(automations.size(), 17u);
  for (const THostCall& call : automations) EXPECT_NE(call.index, 17);
  TTestHost::Calls.clear();
  effect->DataModule()->ParamHost()->OnReset();
  EXPECT_TRUE(TTestHost::AutomateCalls().empty());
}
