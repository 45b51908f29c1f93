// Rounding a size up to a whole number of steps: row strides padded to words, node sizes to
// the allocator's grain, frame counts to whole blocks.
#pragma once

// value rounded up to the next multiple of step (value itself when it is one). For value >= 0
// and step > 0, with value + step - 1 inside T.
template <typename T>
constexpr T RoundUp(T value, T step) {
  return (value + step - 1) / step * step;
}

static_assert(RoundUp(0, 4) == 0 && RoundUp(1, 4) == 4 && RoundUp(8, 4) == 8 && RoundUp(9, 4) == 12,
              "a multiple stays, anything else goes up to the next one");
