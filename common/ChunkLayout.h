// The byte layout of Kestrum Ardentwerker's chunks, the only format hosts store for us.
//
// A program chunk is one little-endian float cell per stored parameter (normalised 0..1; the
// cells past the 18 parameters are carried along unread), then the effect's own ChunkData
// block, whose word 1 is the saturation model. The bank chunk is every slot (24 programs and
// the hidden compare slot) followed by one NUL-padded name cell per slot. Saved projects
// depend on every number here: never change one.
#pragma once

#include <cstdint>

namespace ChunkLayout {

constexpr int32_t kParameterCount = 18;  // automatable parameters, one cell each
constexpr int32_t kCellCount = 20;       // float cells per program
constexpr int32_t kCellSize = 4;
constexpr int32_t kChunkDataSize = 64;  // the effect's own block after the cells
constexpr int32_t kModelWord = 1;       // ChunkData word holding the model index
constexpr int32_t kProgramSize = kCellCount * kCellSize + kChunkDataSize;
constexpr int32_t kChunkDataOffset = kCellCount * kCellSize;
constexpr int32_t kModelOffset = kChunkDataOffset + kModelWord * 4;

constexpr int32_t kVisibleProgramCount = 24;                // what the host sees
constexpr int32_t kProgramCount = kVisibleProgramCount + 1;  // and the compare slot
constexpr int32_t kSpareSlot = kProgramCount - 1;
constexpr int32_t kNameCellSize = 41;  // 40 characters and a NUL
constexpr int32_t kStoredNameLength = kNameCellSize - 1;
constexpr int32_t kNameTableOffset = kProgramCount * kProgramSize;
constexpr int32_t kBankSize = kProgramCount * (kProgramSize + kNameCellSize);

static_assert(kCellCount >= kParameterCount, "every parameter needs a cell");
static_assert(kModelOffset + 4 <= kProgramSize, "the model word lies inside the program");
static_assert(kProgramSize == 144, "program chunk size is fixed by saved projects");
static_assert(kModelOffset == 84, "the model word's place is fixed by saved projects");
static_assert(kNameTableOffset == 3600, "names follow the 25 slots");
static_assert(kBankSize == 4625, "bank chunk size is fixed by saved projects");

// Where slot `slot` and its name cell start inside a bank chunk.
constexpr int32_t SlotOffset(int32_t slot) { return slot * kProgramSize; }
constexpr int32_t NameOffset(int32_t slot) { return kNameTableOffset + slot * kNameCellSize; }

}  // namespace ChunkLayout
