// Programs, the factory bank, chunks and the compare slot, through the effect's dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ChunkLayout.h"
#include "common/LittleEndian.h"
#include "effect/EffParams.h"
#include "effect/FactoryBank.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "host/PluginInstance.h"
#include "tests/support/TestHost.h"

namespace {

using namespace ChunkLayout;
using kestrum::host::ChunkKind;

// Little-endian reads and writes of one 32-bit word or float at a byte offset in a chunk.
uint32_t WordAt(const uint8_t* bytes, int offset) { return LittleEndian::LoadWord(bytes + offset); }
float FloatAt(const uint8_t* bytes, int offset) { return LittleEndian::LoadFloat(bytes + offset); }
void PutFloat(std::vector<uint8_t>& bytes, int offset, float value) { LittleEndian::StoreFloat(&bytes[offset], value); }
void PutWord(std::vector<uint8_t>& bytes, int offset, int32_t value) { LittleEndian::StoreInt(&bytes[offset], value); }

class ProgramStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryAttach();
    // The effect is driven through the host-side plug-in instance, which loads it through
    // InProcessEntry; the fixture also reaches into the effect object for its parameters.
    plugin = std::make_unique<kestrum::host::PluginInstance>(InProcessEntry, "main", host);
    effect = static_cast<TVSTEffectBase*>(plugin->effect()->object);
    params = &effect->DataModule()->ParamHost()->Parameters;
  }

  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return plugin->dispatch(opcode, index, value, ptr);
  }
  std::vector<uint8_t> Chunk(bool program) { return plugin->chunk(program ? ChunkKind::Program : ChunkKind::Bank); }
  // Takes the bytes by value and passes their length unless a size is given, so tests can announce
  // a length that differs from the data.
  VstIntPtr SetChunk(std::vector<uint8_t> bytes, bool program, VstIntPtr size = -1) {
    return Dispatch(effSetChunk, program ? 1 : 0, size < 0 ? static_cast<VstIntPtr>(bytes.size()) : size, bytes.data());
  }
  std::string ProgramName() { return plugin->currentProgramName(); }
  int32_t ModelIndex() { return static_cast<TEffParameters*>(effect->DataModule())->ModelIndex(); }
  // Current value of a parameter found by its display name.
  int32_t Value(const char* name) { return params->ParamByName(name)->CurValue(); }

  TTestHost host;
  std::unique_ptr<kestrum::host::PluginInstance> plugin;
  TVSTEffectBase* effect = nullptr;
  TVSTParameters* params = nullptr;
};

}  // namespace

TEST_F(ProgramStoreTest, FactoryBankBytesFollowTheProgramTable) {
  // The bank is kProgramCount slots of kProgramSize bytes. In each slot, parameter i's cell at 4 *
  // i holds its value normalised against its minimum and 1000000, computed in double and narrowed
  // to float; for a minimum of 0, 500000 gives 0.5. After the cells come the reserved word, a zero
  // word, zero at kChunkDataOffset, the model index at kModelOffset and zeros to the slot's end.
  const std::vector<uint8_t> bank = Chunk(false);
  ASSERT_EQ(bank.size(), static_cast<size_t>(kBankSize));
  const FactoryBank::TFactoryProgram* programs = FactoryBank::Programs();
  for (int slot = 1; slot < kProgramCount; ++slot) {  // slot 0 now holds the live values, the same here
    SCOPED_TRACE(programs[slot].Name);
    const uint8_t* cells = bank.data() + slot * kProgramSize;
    for (int i = 0; i < kParameterCount; ++i) {
      const int32_t minValue = params->operator[](i).MinValue();
      const float expected = static_cast<float>((programs[slot].Values[i] - minValue) / double(1000000 - minValue));
      EXPECT_EQ(FloatAt(cells, 4 * i), expected) << "cell " << i;
    }
    EXPECT_EQ(WordAt(cells, 4 * kParameterCount), static_cast<uint32_t>(programs[slot].ReservedCell18));
    EXPECT_EQ(WordAt(cells, 4 * kParameterCount + 4), 0u);
    EXPECT_EQ(WordAt(cells, kChunkDataOffset), 0u);
    EXPECT_EQ(WordAt(cells, kModelOffset), static_cast<uint32_t>(programs[slot].ModelIndex));
    for (int offset = kModelOffset + 4; offset < kProgramSize; offset += 4) EXPECT_EQ(WordAt(cells, offset), 0u);
    // Names sit in a separate table, each cell zero-filled after the name up to kNameCellSize.
    const char* name = reinterpret_cast<const char*>(bank.data()) + NameOffset(slot);
    EXPECT_STREQ(name, programs[slot].Name);
    for (size_t k = std::strlen(name); k < kNameCellSize; ++k) EXPECT_EQ(name[k], 0) << "name cell byte " << k;
  }
  // Two byte-level spot checks: little-endian cells at their offsets.
  const uint8_t* enliven = bank.data() + SlotOffset(20);
  EXPECT_EQ(enliven[kModelOffset], 5);
  EXPECT_EQ(enliven[4 * kParameterCount], 6);
  const float crispDrive = 0.6575f;
  EXPECT_EQ(std::memcmp(bank.data() + kProgramSize, &crispDrive, 4), 0);
}

TEST_F(ProgramStoreTest, CreationLoadsDefaultAndReportsOnlyItsOneDifference) {
  // Creation loads the first program, named Default.
  EXPECT_EQ(ProgramName(), "Default");
  // Loading it reports only the parameters whose value changes, which here is one.
  const auto automations = host.automation(nullptr);
  ASSERT_EQ(automations.size(), 1u);
  EXPECT_EQ(automations[0].index, 4);  // "EQ 1 Q": 40001 instead of 200000
  EXPECT_EQ(automations[0].opt, params->operator[](4).NormalizedValue());
  EXPECT_EQ(Value("EQ 1 Q"), 40001);
  char name[64];
  // Index kVisibleProgramCount lies past the visible programs and answers 0.
  EXPECT_EQ(Dispatch(effGetProgramNameIndexed, kVisibleProgramCount, -1, name), 0);
  EXPECT_EQ(Dispatch(effGetProgramNameIndexed, 23, 0, name), 1);
  EXPECT_STREQ(name, "Vintage Vocal Exciter");
}

TEST_F(ProgramStoreTest, SwitchingProgramsLoadsThemAndKeepsEdits) {
  host.clearCalls();
  Dispatch(effSetProgram, 0, 20);  // "Enliven": model 5
  EXPECT_EQ(ProgramName(), "Enliven");
  EXPECT_EQ(Value("Drive"), 755500);
  EXPECT_EQ(ModelIndex(), 5);
  // Every changed parameter is reported once: all but "Dry Gain", which is off in both.
  EXPECT_EQ(host.automation(nullptr).size(), 17u);

  // An edit goes into the current program's slot, so it is still there when the host returns to
  // program 20.
  effect->setParameter(0, 0.25f);  // edit Enliven
  Dispatch(effSetProgram, 0, 1);
  EXPECT_EQ(Value("Drive"), 657500);
  EXPECT_EQ(ModelIndex(), 1);
  Dispatch(effSetProgram, 0, 20);
  EXPECT_EQ(Value("Drive"), 250000);  // the edit survived the round trip
}

TEST_F(ProgramStoreTest, ChunksReflectLiveChangesAndWrongSizesAreRefused) {
  effect->setParameter(1, 0.75f);
  // The live edit of parameter 1 shows at offset 4 of both the program chunk and slot 0 of the
  // bank, the current program.
  std::vector<uint8_t> program = Chunk(true);
  ASSERT_EQ(program.size(), static_cast<size_t>(kProgramSize));
  EXPECT_EQ(FloatAt(program.data(), 4), 0.75f);
  const std::vector<uint8_t> bank = Chunk(false);
  EXPECT_EQ(FloatAt(bank.data(), 4), 0.75f);

  std::vector<uint8_t> changed = program;
  PutFloat(changed, 0, 0.125f);
  PutWord(changed, kModelOffset, 7);
  // Lengths one short, one long, zero, 1 << 30 (standing for -1) and the bank's size are all
  // refused for a program chunk, as is a null pointer, and none of them changes the settings.
  for (VstIntPtr size : {kProgramSize - 1, kProgramSize + 1, 0, -1, kBankSize})
    EXPECT_EQ(SetChunk(changed, true, size == -1 ? 1 << 30 : size), 0) << size;
  EXPECT_EQ(Dispatch(effSetChunk, 1, kProgramSize, nullptr), 0);
  EXPECT_EQ(Value("Drive"), 500000);
  EXPECT_EQ(ModelIndex(), 0);

  // The right length is accepted: Drive follows its cell, 0.125 giving 125000, and model 7 is
  // applied.
  EXPECT_EQ(SetChunk(changed, true), 1);
  EXPECT_EQ(Value("Drive"), 125000);
  EXPECT_EQ(ModelIndex(), 7);
  EXPECT_EQ(Chunk(true), changed);  // in, then out: the same bytes

  std::vector<uint8_t> shortBank = bank;
  shortBank.pop_back();
  // A bank one byte short is refused; the whole earlier bank restores parameter 1's edited 750000
  // and selects program 0.
  EXPECT_EQ(SetChunk(shortBank, false), 0);
  EXPECT_EQ(SetChunk(bank, false), 1);
  EXPECT_EQ(Value("Drive"), 500000);
  EXPECT_EQ(Value("Out Gain"), 750000);
  EXPECT_EQ(Dispatch(effGetProgram), 0);
}

TEST_F(ProgramStoreTest, HostileCellsAreClampedAndOddModelsKeptAsStored) {
  std::vector<uint8_t> program = Chunk(true);
  // Each cell outside 0..1 lands on an end of its parameter's range: NaN and values below 0 at the
  // bottom, infinity and 7.5 at the top.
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
  // The chunk written back holds the clamped cells, not the hostile ones.
  EXPECT_EQ(FloatAt(out.data(), 0), 0.0f);
  EXPECT_EQ(FloatAt(out.data(), 4), 1.0f);

  // Names without a terminator are read with their limit.
  std::vector<uint8_t> bank = Chunk(false);
  ASSERT_EQ(bank.size(), static_cast<size_t>(kBankSize));
  // The first name cell is filled with 'A' to its last byte, with no terminator.
  std::memset(bank.data() + kNameTableOffset, 'A', kNameCellSize);
  ASSERT_EQ(SetChunk(bank, false), 1);
  EXPECT_EQ(ProgramName(), std::string(24, 'A'));
  char name[64];
  Dispatch(effGetProgramNameIndexed, 0, 0, name);
  EXPECT_EQ(std::string(name), std::string(24, 'A'));
}

TEST_F(ProgramStoreTest, CopyChangeExchangeExchange) {
  TVSTParameterHost* paramHost = effect->DataModule()->ParamHost();
  // Copy stores the live settings in the compare slot; Exchange then swaps live and compare, so
  // two exchanges return to the edit.
  effect->setParameter(0, 0.625f);
  paramHost->OnCopy();
  effect->setParameter(0, 0.125f);
  paramHost->OnExchange();
  EXPECT_EQ(Value("Drive"), 625000);
  paramHost->OnExchange();
  EXPECT_EQ(Value("Drive"), 125000);
  // Copy loads nothing and leaves the current slot alone.
  host.clearCalls();
  paramHost->OnCopy();
  EXPECT_TRUE(host.automation(nullptr).empty());
}

TEST_F(ProgramStoreTest, ResetRestoresTheDeclaredDefaultsAndReportsOnlyChanges) {
  Dispatch(effSetProgram, 0, 7);  // "Overthrust": model 2
  host.clearCalls();
  // Reset from program 7 sets every parameter to its declared default and the model to 0.
  effect->DataModule()->ParamHost()->OnReset();
  for (int i = 0; i < params->Count(); ++i) EXPECT_EQ((*params)[i].CurValue(), (*params)[i].DefValue()) << i;
  EXPECT_EQ(ModelIndex(), 0);
  // Parameters already at their default ("Dry Gain", off) are not reported.
  const auto automations = host.automation(nullptr);
  EXPECT_EQ(automations.size(), 17u);
  for (const THostCall& call : automations) EXPECT_NE(call.index, 17);
  host.clearCalls();
  // A second reset changes nothing and so reports nothing.
  effect->DataModule()->ParamHost()->OnReset();
  EXPECT_TRUE(host.automation(nullptr).empty());
}

// The editor's buttons load too: a host saving the bank from inside Reset's and Exchange's
// notices sees the settings being loaded, and the load still ends whole.
TEST_F(ProgramStoreTest, CompareButtonsEndWholeWithAHostSavingInsideTheirNotices) {
  TVSTParameterHost* paramHost = effect->DataModule()->ParamHost();
  Dispatch(effSetProgram, 0, 7);
  const std::vector<uint8_t> program7 = Chunk(true);
  // Every automation notice re-enters the effect to read the bank, as a host saving from inside
  // the notice would.
  host.setAutomateReaction([](AEffect* e, VstInt32, float) {
    void* data = nullptr;
    e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
  });

  paramHost->OnCopy();
  paramHost->OnReset();
  for (int i = 0; i < params->Count(); ++i) EXPECT_EQ((*params)[i].CurValue(), (*params)[i].DefValue()) << i;
  EXPECT_EQ(ModelIndex(), 0);
  paramHost->OnExchange();
  const std::vector<uint8_t> exchanged = Chunk(true);
  // The live settings come back whole; reserved cells belong to the slot, which Reset refilled.
  EXPECT_TRUE(std::equal(exchanged.begin(), exchanged.begin() + kCellSize * kParameterCount, program7.begin()));
  EXPECT_TRUE(std::equal(exchanged.begin() + kChunkDataOffset, exchanged.end(), program7.begin() + kChunkDataOffset));
  paramHost->OnExchange();
  for (int i = 0; i < params->Count(); ++i) EXPECT_EQ((*params)[i].CurValue(), (*params)[i].DefValue()) << i;
  host.setAutomateReaction(nullptr);
}

// The editor's buttons on the window's thread race a host loading programs and chunks on
// another: each operation ends whole, so every slot and the live settings are always one of
// the programs that went in, never half of one and half of another.
TEST_F(ProgramStoreTest, CompareButtonsRacingHostLoadsLeaveOnlyWholePrograms) {
  TVSTParameterHost* paramHost = effect->DataModule()->ParamHost();
  // A program as a whole: its parameter cells and the effect's own bytes.
  auto whole = [](const uint8_t* slot) {
    std::vector<uint8_t> cells(slot, slot + kCellSize * kParameterCount);
    cells.insert(cells.end(), slot + kChunkDataOffset, slot + kProgramSize);
    return cells;
  };
  std::set<std::vector<uint8_t>> programs;
  std::vector<std::vector<uint8_t>> hostChunks;
  // Every visible program's chunk, plus the reset state, forms the set of wholes that any slot may
  // hold at the end.
  for (int32_t program = 0; program < kVisibleProgramCount; ++program) {
    Dispatch(effSetProgram, 0, program);
    hostChunks.push_back(Chunk(true));
    programs.insert(whole(hostChunks.back().data()));
  }
  paramHost->OnReset();
  programs.insert(whole(Chunk(true).data()));

  constexpr int kRounds = 150;
  std::thread hostThread([&] {
    // Every third round switches program; the others load one of the recorded program chunks.
    for (int i = 0; i < kRounds; ++i) {
      if (i % 3 == 0)
        Dispatch(effSetProgram, 0, (i * 7) % kVisibleProgramCount);
      else
        SetChunk(hostChunks[(i * 5) % hostChunks.size()], true);
    }
  });
  void (*const kButtons[])(TVSTParameterHost&) = {[](TVSTParameterHost& h) { h.OnExchange(); },
                                                  [](TVSTParameterHost& h) { h.OnCopy(); },
                                                  [](TVSTParameterHost& h) { h.OnReset(); }};
  // Meanwhile this thread presses Exchange, Copy and Reset in turn.
  for (int i = 0; i < kRounds; ++i) kButtons[i % 3](*paramHost);
  hostThread.join();

  const std::vector<uint8_t> bank = Chunk(false);
  // Each bank slot and the live settings must match one recorded whole exactly.
  for (int32_t slot = 0; slot < kProgramCount; ++slot)
    EXPECT_EQ(programs.count(whole(bank.data() + SlotOffset(slot))), 1u) << "slot " << slot;
  EXPECT_EQ(programs.count(whole(Chunk(true).data())), 1u) << "live settings";
}
