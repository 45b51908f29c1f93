/*
 * Keeps every program of the effect in one byte block and moves bytes between that block and the
 * live parameters. The constructor sizes the block from the parameter host and fills it from a
 * factory bank or from defaults. SetProgram, SetChunk, ExchangeWithSpare and ResetProgram pick
 * their bytes under FBytesMutex and hand them to TakeLoad, then release the lock before RunLoad
 * applies them. RunLoad repeats while FRestartLoad shows that a newer image arrived during its
 * pass. While FLoading is set, SaveProgram stores the load image instead of the half-applied live
 * values.
 */
#include "core/ProgramStore.h"

#include <algorithm>
#include <cstring>

#include "common/LittleEndian.h"
#include "common/HostText.h"
#include "common/PluginError.h"
#include "params/VSTParameterHost.h"

namespace {

// Upper bound on the effect's own chunk bytes per slot (1 << 20 = 1048576); the constructor
// rejects anything larger.
constexpr int32_t kMaxChunkDataSize = 1 << 20;

}  // namespace

TProgramStore::TProgramStore(TVSTParameterHost& paramHost)
    : FParamHost(paramHost), FProgramCount(paramHost.ProgramCount()) {
  const int32_t parameterCount = paramHost.Parameters.Count();
  // With ChunkParameterCount set, a slot has that many cells whatever the parameter count. Only
  // the smaller of the two counts carry values; for example, 30 cells and 25 parameters leave 5
  // reserved cells.
  FCellCount = paramHost.ChunkParameterCount != 0 ? paramHost.ChunkParameterCount : parameterCount;
  FParameterCells = paramHost.ChunkParameterCount != 0 ? std::min(FCellCount, parameterCount) : parameterCount;
  FChunkDataSize = paramHost.OnGetChunkSize ? paramHost.OnGetChunkSize() : 0;
  if (FCellCount < 0 || FChunkDataSize < 0 || FChunkDataSize > kMaxChunkDataSize)
    throw EPluginError("the program layout is not valid");
  FProgramSize = ChunkLayout::kCellSize * FCellCount + FChunkDataSize;
  // The bank holds the slots, then one name cell per slot. For example, 3 programs of 100 bytes
  // put the names at byte 300.
  FBankSize = FProgramCount * (FProgramSize + kNameCell);
  // The extra FProgramSize bytes after the bank are the scratch slot, so it is never part of a
  // chunk handed out.
  FBank.assign(static_cast<size_t>(FBankSize + FProgramSize), 0);

  const void* factoryBank = paramHost.OnGetDefaultBank ? paramHost.OnGetDefaultBank() : nullptr;
  if (factoryBank) {
    // Copies slots and names only; the scratch slot stays zero.
    std::memcpy(FBank.data(), factoryBank, static_cast<size_t>(FBankSize));
  } else {
    for (int32_t i = 0; i < FProgramCount; ++i) {
      FillDefaultProgram(Slot(i));
      CopyHostText(NameCell(i), paramHost.DefaultProgramName, kStoredNameLength);
    }
  }
  FLoadImage.assign(static_cast<size_t>(FProgramSize), 0);
  FApplyImage.assign(static_cast<size_t>(FProgramSize), 0);
  // The last slot is the spare; ClampProgram caps at FProgramCount - 2, so it is never selected as
  // a program.
  FSpareSlot = Slot(FProgramCount - 1);
  FScratchSlot = FBank.data() + FBankSize;
}

char* TProgramStore::NameCell(int32_t index) {
  // Name cells start after all FProgramCount slots, at programs * program size + index * name
  // cell.
  return reinterpret_cast<char*>(FBank.data()) + static_cast<size_t>(FProgramCount) * FProgramSize +
         static_cast<size_t>(index) * kNameCell;
}

const char* TProgramStore::NameCell(int32_t index) const {
  return reinterpret_cast<const char*>(FBank.data()) + static_cast<size_t>(FProgramCount) * FProgramSize +
         static_cast<size_t>(index) * kNameCell;
}

void TProgramStore::FillDefaultProgram(uint8_t* slot) {
  // Zeroes every cell so reserved cells past FParameterCells read 0; the chunk bytes change only
  // if OnGetDefaultChunk writes them.
  std::memset(slot, 0, static_cast<size_t>(ChunkLayout::kCellSize * FCellCount));
  for (int32_t i = 0; i < FParameterCells; ++i)
    LittleEndian::StoreFloat(slot + ChunkLayout::kCellSize * i, static_cast<float>(FParamHost.Parameters[i].GetDefNormalizedValue()));
  if (FParamHost.OnGetDefaultChunk) FParamHost.OnGetDefaultChunk(slot + ChunkLayout::kCellSize * FCellCount);
}

void TProgramStore::SaveProgram(uint8_t* slot) {
  if (FLoading) {
    // The live values are half loaded: the state is the one being loaded. Reserved cells stay.
    const size_t cells = static_cast<size_t>(ChunkLayout::kCellSize * FParameterCells);
    const size_t chunkOffset = static_cast<size_t>(ChunkLayout::kCellSize * FCellCount);
    // Only the parameter cells come from the image; reserved cells keep the slot's own bytes.
    std::memcpy(slot, FLoadImage.data(), cells);
    if (FParamHost.OnGetChunk && FParamHost.OnGetChunkSize)
      std::memcpy(slot + chunkOffset, FLoadImage.data() + chunkOffset, static_cast<size_t>(FChunkDataSize));
    return;
  }
  for (int32_t i = 0; i < FParameterCells; ++i) LittleEndian::StoreFloat(slot + ChunkLayout::kCellSize * i, FParamHost.Parameters[i].NormalizedValue());
  if (FParamHost.OnGetChunk && FParamHost.OnGetChunkSize) FParamHost.OnGetChunk(slot + ChunkLayout::kCellSize * FCellCount);
}

bool TProgramStore::TakeLoad(const uint8_t* source) {
  // ExchangeWithSpare passes the image itself as source, so the copy is skipped then.
  if (source != FLoadImage.data()) std::memcpy(FLoadImage.data(), source, static_cast<size_t>(FProgramSize));
  if (FLoading) {
    // The load running further up this thread's stack, or on another thread, takes the new
    // image; nobody waits for it.
    FRestartLoad = true;
    return false;
  }
  FLoading = true;
  return true;
}

void TProgramStore::RunLoad() {
  try {
    for (;;) {
      {
        std::lock_guard<std::mutex> bytes(FBytesMutex);
        // The flag is cleared under the lock before the copy, so any TakeLoad after this point
        // sets it again and is caught by the check below.
        FRestartLoad = false;
        FApplyImage = FLoadImage;  // same size: no allocation
      }
      ApplyLoadImage();
      std::lock_guard<std::mutex> bytes(FBytesMutex);
      // Checked under the lock that TakeLoad holds, so an image handed over cannot slip in between
      // this check and clearing FLoading.
      if (!FRestartLoad) {
        FLoading = false;
        return;
      }
    }
  } catch (...) {
    // Clears FLoading before rethrowing, so later loads are not handed to a load that has ended.
    std::lock_guard<std::mutex> bytes(FBytesMutex);
    FLoading = false;
    throw;
  }
}

// The effect's own bytes first, so the model is in place before the values arrive; each changed
// value is reported to the host, whose callbacks may replace the image (then we stop early).
void TProgramStore::ApplyLoadImage() {
  const uint8_t* image = FApplyImage.data();
  if (FParamHost.OnSetChunk) FParamHost.OnSetChunk(image + ChunkLayout::kCellSize * FCellCount);
  // Stops at once when a new image arrives; RunLoad then applies that image from its start.
  for (int32_t i = 0; i < FParameterCells && !FRestartLoad; ++i)
    FParamHost.Parameters[i].RequestNormalizedValue(LittleEndian::LoadFloat(image + ChunkLayout::kCellSize * i));
}

int32_t TProgramStore::ClampProgram(int32_t program) const {
  // With 5 programs (4 visible), 7 becomes 3 and -2 becomes -1.
  return program < 0 ? -1 : std::min(program, FProgramCount - 2);
}

void TProgramStore::SetProgram(int32_t program) {
  program = ClampProgram(program);
  if (program < 0) return;
  bool apply;
  {
    std::lock_guard<std::mutex> bytes(FBytesMutex);
    // Nothing is saved before the first selection; after that, the program being left keeps its
    // live values, or the load image while a load runs.
    if (FCurrentProgram != -1) SaveProgram(FCurrentSlot);
    // Current first: every answer inside the load's notices is about the program being loaded.
    FCurrentProgram = program;
    FCurrentSlot = Slot(program);
    apply = TakeLoad(FCurrentSlot);
  }
  if (apply) RunLoad();
}

std::string TProgramStore::ProgramName(int32_t program) const {
  if (program < 0 || program >= FProgramCount) return std::string();
  std::lock_guard<std::mutex> bytes(FBytesMutex);
  return ReadBoundedText(NameCell(program), kStoredNameLength);
}

void TProgramStore::SetProgramName(const char* name) {
  if (!name) return;
  const std::string text = ReadBoundedText(name, kStoredNameLength);
  std::lock_guard<std::mutex> bytes(FBytesMutex);
  if (FCurrentProgram < 0) return;
  char* cell = NameCell(FCurrentProgram);
  std::memset(cell, 0, kNameCell);
  CopyHostText(cell, text, kStoredNameLength);
}

int32_t TProgramStore::GetChunk(void** data, bool isPreset) {
  if (!data) return 0;
  std::lock_guard<std::mutex> bytes(FBytesMutex);
  SaveProgram(FCurrentSlot);
  *data = isPreset ? static_cast<void*>(FCurrentSlot) : static_cast<void*>(FBank.data());
  return isPreset ? FProgramSize : FBankSize;
}

int32_t TProgramStore::SetChunk(const void* data, int32_t byteSize, bool isPreset) {
  // Only an exact size is accepted, so a chunk from another layout is refused.
  if (!data || byteSize != (isPreset ? FProgramSize : FBankSize)) return 0;
  bool apply;
  {
    std::lock_guard<std::mutex> bytes(FBytesMutex);
    // A host may hand back the very bytes it got from GetChunk: memmove copes with that.
    std::memmove(isPreset ? FCurrentSlot : FBank.data(), data, static_cast<size_t>(byteSize));
    apply = TakeLoad(FCurrentSlot);
  }
  if (apply) RunLoad();
  return 1;
}

void TProgramStore::CopyToSpare() {
  std::lock_guard<std::mutex> bytes(FBytesMutex);
  SaveProgram(FSpareSlot);
}

void TProgramStore::ExchangeWithSpare() {
  bool apply;
  {
    std::lock_guard<std::mutex> bytes(FBytesMutex);
    // The live state goes to scratch first because the spare is overwritten next.
    SaveProgram(FScratchSlot);
    // The spare takes the live settings before the load's notices, so a host saving the bank
    // from inside one already sees the exchange done.
    std::memcpy(FLoadImage.data(), FSpareSlot, static_cast<size_t>(FProgramSize));
    std::memcpy(FSpareSlot, FScratchSlot, static_cast<size_t>(FProgramSize));
    apply = TakeLoad(FLoadImage.data());
  }
  if (apply) RunLoad();
}

void TProgramStore::ResetProgram() {
  bool apply;
  {
    std::lock_guard<std::mutex> bytes(FBytesMutex);
    // Only the slot is reset; the program's name stays.
    FillDefaultProgram(FCurrentSlot);
    apply = TakeLoad(FCurrentSlot);
  }
  if (apply) RunLoad();
}

std::vector<uint8_t> TProgramStore::Bank() const {
  std::lock_guard<std::mutex> bytes(FBytesMutex);
  return FBank;
}
