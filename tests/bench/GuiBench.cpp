// Figures for the editor's pixel layer: BlendFrom of one knob frame into the editor's back
// buffer, as a lone 65x65 bitmap and as the whole 650x780 frame grid clipped to one frame
// (how a knob draws); then the skin's decoding time and memory (SkinBench). Prints the best
// and the median of many runs; asserts nothing.
//
//   gui_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "gui/LinearBitmap.h"
#include "tests/bench/SkinBench.h"

namespace {

constexpr int kBlendsPerRun = 10;  // several per clock reading, for coarse clocks

void Randomize(TLinearBitmap& bitmap, std::mt19937& random) {
  TPixel* bits = bitmap.GetBits();
  for (int32_t i = 0; i < bitmap.Width() * bitmap.Height(); ++i) bits[i] = static_cast<TPixel>(random());
}

// Microseconds per blend: best and median over runs.
void Report(const char* what, int runs, const std::function<void(int)>& blend) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlendsPerRun; ++i) blend(run * kBlendsPerRun + i);
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    times.push_back(elapsed.count() / kBlendsPerRun);
  }
  std::sort(times.begin(), times.end());
  std::printf("%-52s best %7.2f us   median %7.2f us   (%d runs of %d)\n", what, times.front(), times[times.size() / 2],
              runs, kBlendsPerRun);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  std::mt19937 random(1);
  TLinearBitmap back(530, 340), frame(65, 65), grid(650, 780);
  Randomize(back, random);
  Randomize(frame, random);
  Randomize(grid, random);

  Report("BlendFrom 65x65 frame into 530x340", runs, [&](int i) {
    back.BlendFrom(frame, 17 * (i % 27), 11 * (i % 25));
  });
  Report("BlendFrom 650x780 grid clipped to one 65x65 frame", runs, [&](int i) {
    const int32_t x = 40 + 7 * (i % 60), y = 30 + 3 * (i % 80), column = i % 10, row = i % 12;
    back.SetClip(0, 0, x, y, x + 64, y + 64);
    back.BlendFrom(grid, x - 65 * column, y - 65 * row);
  });
  back.ResetClip();
  ReportSkinFigures(std::max(5, runs / 100));
  return 0;
}
