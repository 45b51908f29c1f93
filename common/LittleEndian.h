// Chunk cells are little-endian whatever the machine; these read and write them byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace LittleEndian {

// Byte i takes bits 8i to 8i+7, lowest byte first, so 0x11223344 is stored as 44 33 22 11 whatever
// the machine's own order.
inline void StoreWord(uint8_t* cell, uint32_t bits) {
  for (int i = 0; i < 4; ++i) cell[i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline uint32_t LoadWord(const uint8_t* cell) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(cell[i]) << (8 * i);
  return bits;
}

inline void StoreInt(uint8_t* cell, int32_t value) { StoreWord(cell, static_cast<uint32_t>(value)); }
inline int32_t LoadInt(const uint8_t* cell) { return static_cast<int32_t>(LoadWord(cell)); }

inline void StoreFloat(uint8_t* cell, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  StoreWord(cell, bits);
}

inline float LoadFloat(const uint8_t* cell) {
  const uint32_t bits = LoadWord(cell);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace LittleEndian
