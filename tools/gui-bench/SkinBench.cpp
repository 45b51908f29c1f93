/*
 * Times how long the embedded skin takes to become usable and reports what it then occupies. Each
 * run builds a fresh TEffectDataModule and takes one timestamp after construction and one after
 * each drawn picture's bitmap is fetched. Because each interval starts where the previous one
 * ended, the module time plus the six picture times equal that run's total exactly. After the runs
 * every series is sorted and reported as best and median, followed by the decoded size of the last
 * run's bitmaps and the summed size of the eight embedded files.
 */
#include "gui-bench/SkinBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "effect/EffDataModule.h"
#include "effect/SkinFiles.h"

namespace {

using TClock = std::chrono::steady_clock;
using TIndex = TEffectDataModule::TPictureIndex;

// The pictures an editor draws. Building their bitmaps decodes all eight pictures: the two
// alpha pictures are decoded for each knob that uses them, into a temporary bitmap.
const struct {
  TIndex Index;
  const char* Name;
} kDrawn[] = {
    {TEffectDataModule::kKnobImage, "KnobImage (+ KnobImageAlpha)"},
    {TEffectDataModule::kGoldKnob, "GoldKnob (+ SmallKnobAlpha)"},
    {TEffectDataModule::kGreenKnob, "GreenKnob (+ SmallKnobAlpha)"},
    {TEffectDataModule::kRedKnob, "RedKnob (+ SmallKnobAlpha)"},
    {TEffectDataModule::kGUIBack, "GUIBack"},
    {TEffectDataModule::kCPRBack, "CPRBack"},
};
constexpr size_t kDrawnCount = sizeof kDrawn / sizeof kDrawn[0];

double Milliseconds(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts the samples in place, so the best is the first and the median the element at size/2: with
// 5 runs that is the third smallest, with 4 runs the upper of the two middle ones.
void PrintLine(const char* what, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("  %-40s best %7.2f ms   median %7.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
}

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

void ReportSkinFigures(int runs) {
  std::vector<double> total, module;
  std::vector<std::vector<double>> perPicture(kDrawnCount);
  double bitmapBytes = 0;
  for (int run = 0; run < runs; ++run) {
    const TClock::time_point start = TClock::now();
    TEffectDataModule skin;
    TClock::time_point last = TClock::now();
    module.push_back(Milliseconds(last - start));
    // Reset each run, so the printed figure is the last run's bitmaps, not a sum over runs.
    bitmapBytes = 0;
    for (size_t i = 0; i < kDrawnCount; ++i) {
      const TLinearBitmap* bitmap = skin.Picture(kDrawn[i].Index).GetBitmap();
      const TClock::time_point now = TClock::now();
      perPicture[i].push_back(Milliseconds(now - last));
      last = now;
      // Four bytes a pixel: a 100 x 50 bitmap adds 20000 bytes.
      bitmapBytes += 4.0 * bitmap->Width() * bitmap->Height();
    }
    total.push_back(Milliseconds(last - start));
  }
  std::printf("Skin made ready once per library load (%d runs):\n", runs);
  PrintLine("module (headers read, bytes copied)", module);
  for (size_t i = 0; i < kDrawnCount; ++i) PrintLine(kDrawn[i].Name, perPicture[i]);
  PrintLine("all eight pictures", total);
  double encodedBytes = 0;
  // Counts the two alpha files too, which have no entry of their own in kDrawn.
  for (const TEmbeddedFile* file : {&EmbeddedKnobImage, &EmbeddedKnobImageAlpha, &EmbeddedGoldKnob, &EmbeddedGreenKnob,
                                    &EmbeddedRedKnob, &EmbeddedSmallKnobAlpha, &EmbeddedGUIBack, &EmbeddedCPRBack})
    encodedBytes += static_cast<double>(file->Size);
  std::printf("Memory of the skin, once per library:\n");
  std::printf("  decoded bitmaps (32 bits a pixel)        %7.2f MiB in %zu bitmaps\n", MiB(bitmapBytes), kDrawnCount);
  std::printf("  encoded pictures kept by the containers  %7.2f MiB (the same bytes again in the binary)\n",
              MiB(encodedBytes));
}
