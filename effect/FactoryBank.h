// The factory bank: 25 programs (24 for the host and the hidden spare slot) as the exact bank
// chunk image a host would store, built once from the program table.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ChunkLayout.h"

namespace FactoryBank {

constexpr int32_t kProgramCount = ChunkLayout::kProgramCount;
constexpr int32_t kParameterCount = ChunkLayout::kParameterCount;

struct TFactoryProgram {
  const char* Name;
  int32_t ModelIndex;
  int32_t Values[kParameterCount];  // stored integers, in parameter order
  int32_t ReservedCell18;           // carried along, never read
};

// The program table, slot by slot.
const TFactoryProgram* Programs();

// The bank image. minValues[i] is parameter i's lower range end (its upper end is 1000000):
// each value is stored as the float (C - min) / (1000000 - min).
std::vector<uint8_t> BuildImage(const int32_t (&minValues)[kParameterCount]);

}  // namespace FactoryBank
