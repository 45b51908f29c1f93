// The plug-in's own effVendorSpecific calls: the index says which, value carries its argument.
// Hosts never send them; our host tools and tests do, and the plug-in answers 1 when it took one.
#pragma once

#include <cstdint>

namespace VendorCalls {

constexpr int32_t FourCharCode(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// Seeds the noise floor's generators with value (its low 32 bits) instead of the time of day,
// so two renders of the same input, even through different builds, come out sample for sample
// the same (null tests). Holds until the effect is closed.
constexpr int32_t kFixNoiseSeed = FourCharCode('K', 'A', 'n', 's');

}  // namespace VendorCalls
