// TProgramStore: the effect's programs in one memory block. ProgramCount slots (the host sees
// all but the last, a hidden spare slot for the editor's compare buttons), then one 41-byte
// name cell per slot, then a scratch slot. A slot is the program chunk: one little-endian float
// cell per stored parameter value, then the effect's own chunk bytes (ChunkData). The bank
// chunk is the slots followed by the names.
//
// The live state is the parameter set plus ChunkData; a slot is only a copy, brought up to
// date when its program is left and when a chunk is requested.
//
// Loading tells the host of every changed parameter, and hosts call back from inside those
// notices (to save state, rename, even switch programs). So a load first copies what it loads
// (the load image); while it runs, anything that saves the live state saves the image instead,
// and a load requested from inside a notice replaces the image and makes the running load start
// over from it. Whatever the host does in between, a load ends on exactly one whole program.
//
// Threads: the host's threads and the editor's window thread may all call in at once. Every
// change of the store's bytes happens whole under FBytesMutex, which is never held across a
// call out of the store, so no thread waits longer than a copy of the bank. A load asked for
// while another thread is applying one is handed over the same way as a nested one: the
// thread at work takes the new image and applies it before it leaves, and the caller goes on
// without waiting for it (the host's audio thread never waits on the window's thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ChunkLayout.h"

class TVSTParameterHost;

class TProgramStore {
 public:
  static constexpr int32_t kNameCell = ChunkLayout::kNameCellSize;
  static constexpr int32_t kStoredNameLength = ChunkLayout::kStoredNameLength;
  static constexpr int32_t kShownNameLength = 24;   // what the host is shown

  // Builds the store from the factory bank (or from the defaults). No program is current
  // until the owner selects one.
  explicit TProgramStore(TVSTParameterHost& paramHost);

  int32_t ProgramSize() const { return FProgramSize; }
  int32_t BankSize() const { return FBankSize; }
  int32_t VisibleProgramCount() const { return FProgramCount - 1; }
  // -1 until the first program is loaded.
  int32_t CurrentProgram() const {
    std::lock_guard<std::mutex> bytes(FBytesMutex);
    return FCurrentProgram;
  }

  // The program SetProgram(program) selects: numbers past the last visible program select the
  // last one; negative numbers answer -1 (ignored).
  int32_t ClampProgram(int32_t program) const;
  // Leaves the current program (saving its values) and loads another (see ClampProgram).
  void SetProgram(int32_t program);
  std::string ProgramName(int32_t program) const;
  // The current program's name: the cell is cleared and at most 40 characters are kept.
  void SetProgramName(const char* name);

  // Saves the live values into the current slot and hands out the program (or bank) bytes,
  // which stay owned by the store. Answers the size.
  int32_t GetChunk(void** data, bool isPreset);
  // Takes a program (or bank) chunk of exactly the right size and loads the current slot from
  // it; anything else is refused with 0 and changes nothing.
  int32_t SetChunk(const void* data, int32_t byteSize, bool isPreset);

  // The editor's compare buttons.
  void CopyToSpare();
  void ExchangeWithSpare();
  void ResetProgram();

  // For tests and tools: a copy of the raw bytes of the whole store.
  std::vector<uint8_t> Bank() const;

 private:
  uint8_t* Slot(int32_t index) { return FBank.data() + static_cast<size_t>(index) * FProgramSize; }
  char* NameCell(int32_t index);
  const char* NameCell(int32_t index) const;
  void FillDefaultProgram(uint8_t* slot);
  // Under FBytesMutex: the live state (or, while a load runs, its image) into slot.
  void SaveProgram(uint8_t* slot);
  // Under FBytesMutex: makes source the image to load; answers whether the caller is to apply
  // it (false: a load is under way, which takes the new image).
  bool TakeLoad(const uint8_t* source);
  // Applies the image, and every image handed over meanwhile, then ends the load.
  void RunLoad();
  void ApplyLoadImage();

  TVSTParameterHost& FParamHost;
  int32_t FProgramCount;
  int32_t FCellCount;         // float cells per slot (K)
  int32_t FParameterCells;    // cells that carry parameters (n)
  int32_t FChunkDataSize;     // the effect's own bytes per slot (E)
  int32_t FProgramSize;
  int32_t FBankSize;
  std::vector<uint8_t> FBank;  // slots, names, then the scratch slot
  uint8_t* FCurrentSlot = nullptr;
  uint8_t* FSpareSlot = nullptr;
  uint8_t* FScratchSlot = nullptr;
  int32_t FCurrentProgram = -1;
  std::vector<uint8_t> FLoadImage;   // what the running load applies next
  std::vector<uint8_t> FApplyImage;  // the thread at work's copy of the image it applies
  bool FLoading = false;             // a thread is applying a load; under FBytesMutex
  std::atomic<bool> FRestartLoad{false};  // another load replaced the image
  mutable std::mutex FBytesMutex;    // every read and write of the bytes above and the bank
};
