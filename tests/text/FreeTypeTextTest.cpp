// The FreeType text engine's promises: which face writes each font (Wine's Tahoma and Marlett,
// else a face standing in, else triangles for Marlett's arrows), GDI's measures, the cell's
// place, the limit no glyph leaves, and the same pixels from several editors painting at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "gui/SoftwareTextFreeType.h"

namespace {
thread_local int64_t gAllocations = 0;  // this thread's, so a test can see a repaint allocate nothing
}  // namespace
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
// Every form that allocates or frees through the same pair (the standard library's temporary
// buffers use the nothrow ones).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

TFont Font(const char* name, int32_t height, bool bold = true) {
  TFont font;
  font.Name = name;
  font.Height = height;
  font.Bold = bold;
  return font;
}

// White pixels to write into; Ink() is the box (left, top, right, bottom) of what was written.
struct TCanvasPixels {
  static constexpr int64_t kWidth = 120, kHeight = 40;
  std::vector<TPixel> Pixels = std::vector<TPixel>(kWidth * kHeight, 0xFFFFFF);
  TTextTarget Target(int64_t left = 0, int64_t top = 0, int64_t right = kWidth, int64_t bottom = kHeight) {
    return {Pixels.data(), kWidth, 0, 0, left, top, right, bottom};
  }
  std::vector<int64_t> Ink() const {
    std::vector<int64_t> box = {kWidth, kHeight, 0, 0};
    for (int64_t i = 0; i < kWidth * kHeight; ++i)
      if (Pixels[i] != 0xFFFFFF)
        box = {std::min(box[0], i % kWidth), std::min(box[1], i / kWidth), std::max(box[2], i % kWidth + 1),
               std::max(box[3], i / kWidth + 1)};
    return box;
  }
};

const std::vector<std::string> kWineFonts = {"/usr/share/wine/fonts"};

// The sizes are GDI's answers (GetTextExtentPoint32 under Wine with fonts-wine's faces): a
// negative height is the em, a positive one the cell, which is the ascent plus the descent.
TEST(FreeTypeTextTest, TakesEachFontsFaceAndMeasuresAsGdiDoes) {
  const auto withWine = CreateFreeTypeText(kWineFonts), withoutWine = CreateFreeTypeText({});
  struct TCase {
    TSoftwareText& Engine;
    TFont Font;
    const char* Text;
    TTextSize Gdi;
    const char* Face;
  };
  const TCase cases[] = {
      {*withWine, Font("Tahoma", -11, false), "Xchg", {26, 13}, "Tahoma Regular (/usr/share/wine/fonts/tahoma.ttf)"},
      {*withWine, Font("Tahoma", 13, false), "288 Hz", {35, 13}, nullptr},
      {*withWine, Font("Tahoma", -16, false), "0.00 dB", {56, 19}, nullptr},
      {*withWine, Font("Tahoma", 11, false), "Classic", {27, 11}, nullptr},
      {*withWine, Font("tahoma", -11), "Xchg", {30, 13}, "Tahoma Bold (/usr/share/wine/fonts/tahomabd.ttf)"},
      {*withWine, Font("Tahoma", -11), "Copy", {28, 13}, nullptr},
      {*withWine, Font("Tahoma", -11), "1.00 oct", {45, 13}, nullptr},
      {*withWine, Font("Tahoma", 13), "Version 1.0", {63, 13}, nullptr},
      {*withWine, Font("Tahoma", -16), "Off dB", {54, 19}, nullptr},
      {*withWine, Font("Tahoma", 11), "1222 Hz", {39, 11}, nullptr},
      {*withWine, Font("Marlett", -11, false), "5", {11, 11}, "Marlett Regular (/usr/share/wine/fonts/marlett.ttf)"},
      {*withoutWine, Font("Tahoma", -11), "", {0, 0}, "standing in for Tahoma Bold"},
      {*withoutWine, Font("Marlett", -11, false), "5", {11, 11}, "Marlett (not installed): drawn triangles"},
  };
  for (const TCase& c : cases) {
    const std::string face = c.Engine.FaceOf(c.Font), what = c.Font.Name + " " + std::to_string(c.Font.Height) + " " + c.Text;
    if (c.Face) {
      std::printf("%s%s: %s\n", c.Font.Name.c_str(), c.Font.Bold ? " bold" : "", face.c_str());
      EXPECT_NE(face.find(c.Face), std::string::npos) << face;
    }
    const TTextSize size = c.Engine.Measure(c.Font, c.Text);
    if (c.Gdi.Height) {
      EXPECT_TRUE(size.Width == c.Gdi.Width && size.Height == c.Gdi.Height) << what << ": " << size.Width << "x" << size.Height;
    }
  }
}

// The baseline lies the ascent below the point given; nothing lands outside the limit, and
// inside it the pixels are those of an unlimited drawing.
TEST(FreeTypeTextTest, PlacesTheCellAtThePointAndKeepsTheLimit) {
  const auto engine = CreateFreeTypeText(kWineFonts);
  TCanvasPixels whole, limited;
  engine->Draw(Font("Tahoma", -11), "Hx", 3, 4, whole.Target());
  EXPECT_EQ(whole.Ink(), (std::vector<int64_t>{3, 4 + 11 - 8, 3 + 8 + 6, 4 + 11})) << "H: 8 tall, 8 wide, ascent 11";
  engine->Draw(Font("Tahoma", -11), "Magic Dust", 2, 20, whole.Target());
  engine->Draw(Font("Tahoma", -11), "Hx", 3, 4, limited.Target(5, 6, 9, 10));
  engine->Draw(Font("Tahoma", -11), "Magic Dust", 2, 20, limited.Target(10, 24, 40, 29));
  for (int64_t i = 0; i < TCanvasPixels::kWidth * TCanvasPixels::kHeight; ++i) {
    const int64_t x = i % TCanvasPixels::kWidth, y = i / TCanvasPixels::kWidth;
    const bool inside = (x >= 5 && x < 9 && y >= 6 && y < 10) || (x >= 10 && x < 40 && y >= 24 && y < 29);
    ASSERT_EQ(limited.Pixels[i], inside ? whole.Pixels[i] : 0xFFFFFF) << x << "," << y;
  }
}

// Without Marlett the list's arrows are triangles of the size and place of its glyphs.
TEST(FreeTypeTextTest, ArrowTrianglesCoverMarlettsArrows) {
  const auto marlett = CreateFreeTypeText(kWineFonts), triangles = CreateFreeTypeText({});
  for (const int32_t height : {-11, -16, -21, 14})
    for (const char* arrow : {"5", "6"}) {
      TCanvasPixels glyph, drawn;
      marlett->Draw(Font("Marlett", height, false), arrow, 0, 0, glyph.Target());
      triangles->Draw(Font("Marlett", height, false), arrow, 0, 0, drawn.Target());
      const std::vector<int64_t> a = glyph.Ink(), b = drawn.Ink();
      for (size_t side = 0; side < 4; ++side) EXPECT_LE(std::abs(a[side] - b[side]), 1) << height << " " << arrow << " " << side;
    }
}

// Run by ctest with a fontconfig that knows no fonts (editor_text_without_fonts): the engine
// says once which font it cannot have and why, then writes the stand-in blocks.
TEST(FreeTypeTextTest, WithoutAnyFontSaysSoOnceAndDrawsBlocks) {
  const char* config = std::getenv("FONTCONFIG_FILE");
  if (!config || std::string(config).find("no-fonts.conf") == std::string::npos) GTEST_SKIP() << "needs no-fonts.conf";
  const auto engine = CreateFreeTypeText({});
  TBlockText blocks;
  TCanvasPixels drawn, expected;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) engine->Draw(Font("Tahoma", -11), "Xchg", 0, 0, drawn.Target());
  const std::string told = ::testing::internal::GetCapturedStderr();
  blocks.Draw(Font("Tahoma", -11), "Xchg", 0, 0, expected.Target());
  EXPECT_EQ(told, "Kestrum Ardentwerker: no text font for Tahoma Bold (neither fontconfig nor Wine's font folders have "
                  "Tahoma or a face to stand in for it); its text is drawn as blocks\n");
  EXPECT_EQ(engine->FaceOf(Font("Tahoma", -11)), "stand-in blocks");
  EXPECT_TRUE(drawn.Pixels == expected.Pixels);
}

// Editors paint on threads of their own into one engine whose caches fill while they run: each
// gets the pixels a lone painter gets, and once a font's glyphs are in, a repaint allocates nothing.
TEST(FreeTypeTextTest, SeveralPaintersAtOnceGetTheSamePixelsAndRepaintsAllocateNothing) {
  const TFont fonts[] = {Font("Tahoma", -11), Font("Tahoma", -11, false), Font("Marlett", -11, false)};
  const char* const texts[] = {"Classic", "Crisp", "Hard", "Magic Dust", "Soft", "Solid", "Tube 1", "Tube 2", "Warm", "56"};
  const auto paint = [&](TSoftwareText& engine, TCanvasPixels& canvas) {
    for (size_t i = 0; i < std::size(texts); ++i)
      for (const TFont& font : fonts)
        engine.Draw(font, texts[i], engine.Measure(font, texts[i]).Width % 7, static_cast<int64_t>(i) * 3, canvas.Target());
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
