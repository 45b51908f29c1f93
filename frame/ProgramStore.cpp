/*
 * Keeps a bank of programs in one byte buffer: FProgramCount slots of parameter cells plus the
 * effect's own chunk bytes, then one name cell per program, then a scratch slot. SaveProgram
 * writes the live parameter values and chunk into a slot, and LoadProgram pushes a slot back,
 * chunk first; program changes, the chunk calls and the spare operations are built from these two.
 * The last program slot serves as the spare, so SetProgram never selects it. GetChunk and SetChunk
 * expose the bank or the current slot as raw bytes, sized exactly by the layout fixed in the
 * constructor.
 */
#include "frame/ProgramStore.h"

#include <algorithm>
#include <cstring>

#include "common/LittleEndian.h"
#include "frame/HostText.h"
#include "common/PluginError.h"
#include "params/VSTParameterHost.h"

namespace {

// The effect's own chunk bytes per program are capped at 1 MiB; a larger size makes the
// constructor throw.
constexpr int32_t kMaxChunkDataSize = 1 << 20;

}  // namespace

TProgramStore::TProgramStore(TVSTParameterHost& paramHost)
    : FParamHost(paramHost), FProgramCount(paramHost.ProgramCount()) {
  const int32_t parameterCount = paramHost.Parameters.Count();
  // A non-zero ChunkParameterCount fixes the cell count even when it differs from the parameter
  // count: with 40 chunk cells and 32 parameters, 32 cells carry values and FillDefaultProgram
  // leaves the other 8 zeroed.
  FCellCount = paramHost.ChunkParameterCount != 0 ? paramHost.ChunkParameterCount : parameterCount;
  FParameterCells = paramHost.ChunkParameterCount != 0 ? std::min(FCellCount, parameterCount) : parameterCount;
  FChunkDataSize = paramHost.OnGetChunkSize ? paramHost.OnGetChunkSize() : 0;
  if (FCellCount < 0 || FChunkDataSize < 0 || FChunkDataSize > kMaxChunkDataSize)
    throw EPluginError("the program layout is not valid");
  FProgramSize = ChunkLayout::kCellSize * FCellCount + FChunkDataSize;
  FBankSize = FProgramCount * (FProgramSize + kNameCell);
  // One program's worth of bytes beyond the bank holds the scratch slot; everything starts zeroed.
  FBank.assign(static_cast<size_t>(FBankSize + FProgramSize), 0);

  const void* factoryBank = paramHost.OnGetDefaultBank ? paramHost.OnGetDefaultBank() : nullptr;
  if (factoryBank) {
    // The factory bank is copied verbatim, names included, and must be at least FBankSize bytes
    // long.
    std::memcpy(FBank.data(), factoryBank, static_cast<size_t>(FBankSize));
  } else {
    for (int32_t i = 0; i < FProgramCount; ++i) {
      FillDefaultProgram(Slot(i));
      CopyHostText(NameCell(i), paramHost.DefaultProgramName, kStoredNameLength);
    }
  }
  FSpareSlot = Slot(FProgramCount - 1);
  FScratchSlot = FBank.data() + FBankSize;
}

char* TProgramStore::NameCell(int32_t index) {
  return reinterpret_cast<char*>(FBank.data()) + static_cast<size_t>(FProgramCount) * FProgramSize +
         static_cast<size_t>(index) * kNameCell;
}

const char* TProgramStore::NameCell(int32_t index) const {
  return reinterpret_cast<const char*>(FBank.data()) + static_cast<size_t>(FProgramCount) * FProgramSize +
         static_cast<size_t>(index) * kNameCell;
}

void TProgramStore::FillDefaultProgram(uint8_t* slot) {
  std::memset(slot, 0, static_cast<size_t>(ChunkLayout::kCellSize * FCellCount));
  for (int32_t i = 0; i < FParameterCells; ++i)
    LittleEndian::StoreFloat(slot + ChunkLayout::kCellSize * i, static_cast<float>(FParamHost.Parameters[i].GetDefNormalizedValue()));
  if (FParamHost.OnGetDefaultChunk) FParamHost.OnGetDefaultChunk(slot + ChunkLayout::kCellSize * FCellCount);
}

void TProgramStore::SaveProgram(uint8_t* slot) {
  for (int32_t i = 0; i < FParameterCells; ++i) LittleEndian::StoreFloat(slot + ChunkLayout::kCellSize * i, FParamHost.Parameters[i].NormalizedValue());
  if (FParamHost.OnGetChunk && FParamHost.OnGetChunkSize) FParamHost.OnGetChunk(slot + ChunkLayout::kCellSize * FCellCount);
}

void TProgramStore::LoadProgram(const uint8_t* slot) {
  // The effect's own bytes first, so the model is in place before the values arrive.
  if (FParamHost.OnSetChunk) FParamHost.OnSetChunk(slot + ChunkLayout::kCellSize * FCellCount);
  for (int32_t i = 0; i < FParameterCells; ++i)
    FParamHost.Parameters[i].RequestNormalizedValue(LittleEndian::LoadFloat(slot + ChunkLayout::kCellSize * i));
}

void TProgramStore::SetProgram(int32_t program) {
  if (program < 0) return;
  // The last slot is the spare, so a request past the end lands on the last ordinary program: with
  // 16 programs, 20 or 15 both select 14.
  program = std::min(program, FProgramCount - 2);
  // Before the first selection there is no current slot to save.
  if (FCurrentProgram != -1) SaveProgram(FCurrentSlot);
  FCurrentProgram = program;
  FCurrentSlot = Slot(program);
  LoadProgram(FCurrentSlot);
}

std::string TProgramStore::ProgramName(int32_t program) const {
  if (program < 0 || program >= FProgramCount) return std::string();
  return ReadBoundedText(NameCell(program), kStoredNameLength);
}

void TProgramStore::SetProgramName(const char* name) {
  if (!name || FCurrentProgram < 0) return;
  char* cell = NameCell(FCurrentProgram);
  // Clearing the whole cell first leaves no bytes of a longer earlier name behind the new one.
  std::memset(cell, 0, kNameCell);
  CopyHostText(cell, ReadBoundedText(name, kStoredNameLength), kStoredNameLength);
}

int32_t TProgramStore::GetChunk(void** data, bool isPreset) {
  if (!data) return 0;
  // Saving first makes the returned bytes match the live parameter values; the pointer is into the
  // store's own buffer.
  SaveProgram(FCurrentSlot);
  *data = isPreset ? static_cast<void*>(FCurrentSlot) : static_cast<void*>(FBank.data());
  return isPreset ? FProgramSize : FBankSize;
}

int32_t TProgramStore::SetChunk(const void* data, int32_t byteSize, bool isPreset) {
  if (!data || byteSize != (isPreset ? FProgramSize : FBankSize)) return 0;
  // A host may hand back the very bytes it got from GetChunk: memmove copes with that.
  std::memmove(isPreset ? FCurrentSlot : FBank.data(), data, static_cast<size_t>(byteSize));
  // After a bank restore only the current program's slot is pushed into the parameters.
  LoadProgram(FCurrentSlot);
  return 1;
}

void TProgramStore::CopyToSpare() { SaveProgram(FSpareSlot); }

void TProgramStore::ExchangeWithSpare() {
  SaveProgram(FScratchSlot);
  LoadProgram(FSpareSlot);
  // The live state went to scratch before the spare was loaded, so copying scratch over the spare
  // completes the swap.
  std::memcpy(FSpareSlot, FScratchSlot, static_cast<size_t>(FProgramSize));
}

void TProgramStore::ResetProgram() {
  FillDefaultProgram(FCurrentSlot);
  LoadProgram(FCurrentSlot);
}
