// Copies texts into buffers that a host owns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Copies at most maxChars characters of text plus a terminating NUL into buffer.
// A null buffer is left alone; answers whether anything was written.
inline bool CopyHostText(char* buffer, std::string_view text, std::size_t maxChars) {
  if (!buffer) return false;
  const std::size_t n = text.size() < maxChars ? text.size() : maxChars;
  text.copy(buffer, n);
  buffer[n] = '\0';
  return true;
}

// A text in a fixed cell of bytes, read with the cell's length limit (the cell need not hold a NUL).
inline std::string ReadBoundedText(const char* cell, std::size_t maxChars) {
  std::size_t n = 0;
  while (n < maxChars && cell[n] != '\0') ++n;
  return std::string(cell, n);
}
