// The saturation models' names in model-number order. The number is what a program's chunk
// stores (ChunkLayout::kModelWord); the name is what the model table, the editor's selector
// and the host tools show for it. Saved projects store the numbers: never reorder.
#pragma once

#include <cstdint>

namespace SaturationModelNames {

constexpr int32_t kCount = 9;
constexpr const char* kNames[kCount] = {"Classic", "Crisp", "Hard",   "Magic Dust", "Soft",
                                        "Solid",   "Warm",  "Tube 1", "Tube 2"};

}  // namespace SaturationModelNames
