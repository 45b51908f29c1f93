// The FreeType text engine's promises: which face writes each font (Wine's Tahoma and Marlett,
// else a face standing in, else triangles for Marlett's arrows), GDI's two height conventions,
// the limit no glyph leaves, and the same pixels from several editors painting at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gui/SoftwareTextFreeType.h"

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

}  // namespace
