// TParamText: a short text held by value, so that parameter texts can be computed and copied
// on any thread without allocating.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

struct TParamText {
  static constexpr std::size_t Capacity = 64;  // characters, NUL included
  char Chars[Capacity] = {};

  static TParamText From(const char* text) {
    TParamText result;
    if (text) {
      std::strncpy(result.Chars, text, Capacity - 1);
      result.Chars[Capacity - 1] = '\0';
    }
    return result;
  }
  std::string str() const { return std::string(Chars); }
  bool operator==(const TParamText& other) const { return std::strcmp(Chars, other.Chars) == 0; }
};
