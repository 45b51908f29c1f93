// Figures for the editor's pixel layer: BlendFrom of one knob frame into the editor's back
// buffer, as a lone 65x65 bitmap and as the whole 650x780 frame grid clipped to one frame
// (how a knob draws); a canvas of the editor's size with 40 knobs repainted whole and for one
// knob; then the skin's decoding time and memory (SkinBench). Prints the best and the median
// of many runs; asserts nothing.
//
//   gui_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "gui-bench/SkinBench.h"
#include "gui/Form.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicElement.h"
#include "gui/LinearBitmap.h"
#include "tests/support/ParentWindow.h"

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

// A knob as the editor draws one: a 65x65 frame blended over what lies below.
class TBenchKnob : public TGraphicElement {
 public:
  TBenchKnob(TForm* form, TLinearBitmap& frame) : TGraphicElement(form), FFrame(frame) {}
  void DrawTo(TLinearBitmap& bitmap) override { bitmap.BlendFrom(FFrame, 0, 0); }

 private:
  TLinearBitmap& FFrame;
};

// The editor's canvas (530x340, a plain fill) under 40 knobs in a grid, painted into a
// bitmap as a window's device context would be: the whole canvas, then one knob.
void ReportCanvasFigures(int runs, TLinearBitmap& frame) {
  kestrum::suite::ParentWindow parent;
  TForm form(parent.handle(), 530, 340);
  TGraphicCanvas canvas(&form);
  canvas.SetBounds(0, 0, 530, 340);
  canvas.SetColor(RgbColor(40, 40, 48));
  std::vector<std::unique_ptr<TBenchKnob>> knobs;
  for (int i = 0; i < 40; ++i) {
    knobs.push_back(std::make_unique<TBenchKnob>(&form, frame));
    knobs.back()->SetBounds(2 + 66 * (i % 8), 2 + 68 * (i / 8), 65, 65);
    knobs.back()->SetGfxCanvas(&canvas);
  }
  TLinearBitmap window(530, 340);
  canvas.Paint(window.Canvas().Handle());
  Report("canvas 530x340 with 40 knobs, full repaint", runs / 10 + 1, [&](int) {
    canvas.AddDirtyRect(canvas.GetElementRect(canvas), false);
    canvas.Paint(window.Canvas().Handle());
  });
  Report("canvas 530x340 with 40 knobs, one 65x65 knob", runs, [&](int i) {
    knobs[i % 40]->Redraw();
    canvas.Paint(window.Canvas().Handle());
  });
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
    back.SetClip(0, 0, TRect::OfSize(x, y, 65, 65));
    back.BlendFrom(grid, x - 65 * column, y - 65 * row);
  });
  back.ResetClip();
  ReportCanvasFigures(runs, frame);
  ReportSkinFigures(std::max(5, runs / 100));
  return 0;
}
