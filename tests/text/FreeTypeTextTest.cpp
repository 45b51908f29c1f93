// The FreeType text engine's promises: which face writes each font (Wine's Tahoma and Marlett,
// else a face standing in, else triangles for Marlett's arrows), GDI's two height conventions,
// the limit no glyph leaves, and the same pixels from several editors painting at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "gui/SoftwareTextFreeType.h"

// Counts this thread's allocations, so a test can see a repaint allocate nothing.
namespace {
thread_local int64_t gAllocations = 0;
}  // namespace
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

TFont Font(const char* name, int32_t height, bool bold) {
  TFont font;
  font.Name = name;
  font.Height = height;
  font.Bold = bold;
  return font;
}

// A small bitmap of its own to write into, white, its limit a box inside it.
struct TCanvasPixels {
  static constexpr int64_t kWidth = 120, kHeight = 40;
  std::vector<TPixel> Pixels = std::vector<TPixel>(kWidth * kHeight, 0xFFFFFF);
  TTextTarget Target(int64_t left = 0, int64_t top = 0, int64_t right = kWidth, int64_t bottom = kHeight) {
    return {Pixels.data(), kWidth, 0, 0, left, top, right, bottom};
  }
  // The inked pixels' bounding box (right and bottom exclusive); empty when none.
  struct TBox {
    int64_t Left = kWidth, Top = kHeight, Right = 0, Bottom = 0;
  };
  TBox Ink() const {
    TBox box;
    for (int64_t y = 0; y < kHeight; ++y)
      for (int64_t x = 0; x < kWidth; ++x)
        if (Pixels[y * kWidth + x] != 0xFFFFFF) {
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
        }
    return box;
  }
};

const std::vector<std::string> kWineFonts = {"/usr/share/wine/fonts"};

TEST(FreeTypeTextTest, WritesEachFontWithItsFaceOrSaysWhatStandsIn) {
  const auto withWine = CreateFreeTypeText(kWineFonts);
  const auto withoutWine = CreateFreeTypeText({});
  struct TCase {
    TSoftwareText& Engine;
    TFont Font;
    const char* Expected;
  };
  const TCase cases[] = {
      {*withWine, Font("Tahoma", -11, false), "Tahoma Regular (/usr/share/wine/fonts/tahoma.ttf)"},
      {*withWine, Font("tahoma", -11, true), "Tahoma Bold (/usr/share/wine/fonts/tahomabd.ttf)"},
      {*withWine, Font("Marlett", -11, false), "Marlett Regular (/usr/share/wine/fonts/marlett.ttf)"},
      {*withoutWine, Font("Tahoma", -11, true), "standing in for Tahoma Bold"},
      {*withoutWine, Font("Marlett", -11, false), "Marlett (not installed): drawn triangles"},
  };
  for (const TCase& c : cases) {
    const std::string face = c.Engine.FaceOf(c.Font);
    std::printf("%s%s -> %s\n", c.Font.Name.c_str(), c.Font.Bold ? " bold" : "", face.c_str());
    EXPECT_NE(face.find(c.Expected), std::string::npos) << face;
  }
}

// GDI's own answers (GetTextExtentPoint32 under Wine, with fonts-wine's faces): a negative
// height is the em, a positive one the cell; the cell's height is the font's ascent plus descent.
TEST(FreeTypeTextTest, MeasuresAsGdiDoes) {
  const auto engine = CreateFreeTypeText(kWineFonts);
  struct TCase {
    TFont Font;
    const char* Text;
    TTextSize Gdi;
  };
  const TCase cases[] = {
      {Font("Tahoma", -11, false), "Xchg", {26, 13}},    {Font("Tahoma", 13, false), "288 Hz", {35, 13}},
      {Font("Tahoma", -16, false), "0.00 dB", {56, 19}}, {Font("Tahoma", 11, false), "Classic", {27, 11}},
      {Font("Tahoma", -11, true), "Xchg", {30, 13}},     {Font("Tahoma", -11, true), "Copy", {28, 13}},
      {Font("Tahoma", -11, true), "1.00 oct", {45, 13}}, {Font("Tahoma", 13, true), "Version 1.0", {63, 13}},
      {Font("Tahoma", -16, true), "Off dB", {54, 19}},   {Font("Tahoma", 11, true), "1222 Hz", {39, 11}},
      {Font("Marlett", -11, false), "5", {11, 11}},
  };
  for (const TCase& c : cases) {
    const TTextSize size = engine->Measure(c.Font, c.Text);
    EXPECT_EQ(size.Width, c.Gdi.Width) << c.Font.Name << " " << c.Font.Height << " " << c.Text;
    EXPECT_EQ(size.Height, c.Gdi.Height) << c.Font.Name << " " << c.Font.Height << " " << c.Text;
  }
}

// The cell's top-left is the point given: the baseline lies the ascent below it. Nothing
// lands outside the limit, and inside it the pixels are those of an unlimited drawing.
TEST(FreeTypeTextTest, PlacesTheCellAtThePointAndKeepsTheLimit) {
  const auto engine = CreateFreeTypeText(kWineFonts);
  const TFont font = Font("Tahoma", -11, true);
  TCanvasPixels whole, limited;
  engine->Draw(font, "Hx", 3, 4, whole.Target());
  EXPECT_EQ(whole.Ink().Left, 3);
  EXPECT_EQ(whole.Ink().Top, 4 + 11 - 8) << "H is 8 pixels tall at this size";
  EXPECT_EQ(whole.Ink().Bottom, 4 + 11) << "ascent 11: the baseline";
  engine->Draw(font, "Magic Dust", 2, 20, whole.Target());
  engine->Draw(font, "Hx", 3, 4, limited.Target(5, 6, 9, 10));
  engine->Draw(font, "Magic Dust", 2, 20, limited.Target(10, 24, 40, 29));
  for (int64_t y = 0; y < TCanvasPixels::kHeight; ++y)
    for (int64_t x = 0; x < TCanvasPixels::kWidth; ++x) {
      const bool inside = (x >= 5 && x < 9 && y >= 6 && y < 10) || (x >= 10 && x < 40 && y >= 24 && y < 29);
      const TPixel pixel = limited.Pixels[y * TCanvasPixels::kWidth + x];
      ASSERT_EQ(pixel, inside ? whole.Pixels[y * TCanvasPixels::kWidth + x] : 0xFFFFFF) << x << "," << y;
    }
}

// Without Marlett the list's arrows are triangles of the same size and place as its glyphs.
TEST(FreeTypeTextTest, ArrowTrianglesCoverMarlettsArrows) {
  const auto marlett = CreateFreeTypeText(kWineFonts);
  const auto triangles = CreateFreeTypeText({});
  for (const int32_t height : {-11, -16, -21, 14}) {
    for (const char* arrow : {"5", "6"}) {
      const TFont font = Font("Marlett", height, false);
      TCanvasPixels glyph, drawn;
      marlett->Draw(font, arrow, 0, 0, glyph.Target());
      triangles->Draw(font, arrow, 0, 0, drawn.Target());
      EXPECT_EQ(marlett->Measure(font, arrow).Width, triangles->Measure(font, arrow).Width);
      const TCanvasPixels::TBox a = glyph.Ink(), b = drawn.Ink();
      EXPECT_LE(std::abs(a.Left - b.Left) + std::abs(a.Right - b.Right), 2) << height << " " << arrow;
      EXPECT_LE(std::abs(a.Top - b.Top) + std::abs(a.Bottom - b.Bottom), 2) << height << " " << arrow;
    }
  }
}

// Several editors paint on threads of their own, into a fresh engine whose caches fill while
// they run: each gets the pixels one thread alone gets, and once a font's glyphs are in, a
// repaint allocates nothing.
TEST(FreeTypeTextTest, SeveralPaintersAtOnceGetTheSamePixelsAndRepaintsAllocateNothing) {
  const std::vector<TFont> fonts = {Font("Tahoma", -11, true), Font("Tahoma", -11, false), Font("Marlett", -11, false)};
  const char* const texts[] = {"Classic", "Crisp", "Hard", "Magic Dust", "Soft", "Solid", "Tube 1", "Tube 2", "Warm", "56"};
  const auto paint = [&](TSoftwareText& engine, TCanvasPixels& canvas) {
    for (size_t i = 0; i < std::size(texts); ++i)
      for (const TFont& font : fonts) engine.Draw(font, texts[i], engine.Measure(font, texts[i]).Width % 7, static_cast<int64_t>(i) * 3, canvas.Target());
  };
  TCanvasPixels alone;
  paint(*CreateFreeTypeText(kWineFonts), alone);

  const auto shared = CreateFreeTypeText(kWineFonts);
  std::vector<TCanvasPixels> canvases(4);
  std::vector<int64_t> repaintAllocations(canvases.size(), -1);
  std::vector<std::thread> painters;
  for (size_t t = 0; t < canvases.size(); ++t)
    painters.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) paint(*shared, canvases[t]);
      const int64_t before = gAllocations;
      paint(*shared, canvases[t]);
      repaintAllocations[t] = gAllocations - before;
    });
  for (std::thread& painter : painters) painter.join();
  for (size_t t = 0; t < canvases.size(); ++t) {
    EXPECT_TRUE(canvases[t].Pixels == alone.Pixels) << "painter " << t;
    EXPECT_EQ(repaintAllocations[t], 0) << "painter " << t;
  }
}

}  // namespace
