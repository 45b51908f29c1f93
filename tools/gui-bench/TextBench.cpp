// Figures of the FreeType text engine, run by hand (never by ctest): the first string of a font
// (finding the face through fontconfig, opening it, rendering its glyphs) against the same
// string again (glyphs from the cache), measuring and drawing.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/SoftwareTextFreeType.h"

int main() {
  using Clock = std::chrono::steady_clock;
  const auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  std::vector<TPixel> pixels(200 * 20);
  const TTextTarget target = {pixels.data(), 200, 0, 0, 0, 0, 200, 20};
  TFont font;
  font.Bold = true;
  const char* const texts[] = {"Magic Dust", "0.00 dB", "1222 Hz", "Version 1.0"};
  const auto engine = CreateFreeTypeText({"/usr/share/wine/fonts"});
  Clock::time_point start = Clock::now();
  engine->Draw(font, texts[0], 0, 0, target);
  std::printf("first string of a font (face found and opened, glyphs rendered): %.0f us\n", micros(Clock::now() - start));
  constexpr int kRounds = 20000;
  start = Clock::now();
  for (int i = 0; i < kRounds; ++i)
    for (const char* text : texts) engine->Draw(font, text, engine->Measure(font, text).Width % 5, 0, target);
  std::printf("a value readout again (measured and drawn from the cache): %.2f us\n",
              micros(Clock::now() - start) / (kRounds * 4.0));
  std::printf("face: %s\n", engine->FaceOf(font).c_str());
  return 0;
}
