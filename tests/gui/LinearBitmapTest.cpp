// TLinearBitmap: compositing and copying against plain per-pixel formulas, alpha from
// luminance, and making pixels (failures keep the old bitmap; the same size makes nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/PluginError.h"
#include "gui/BitmapCanvas.h"
#include "gui/LinearBitmap.h"
#include "tests/gui/Pixels.h"
#if defined(_WIN32)
#include "tests/gui/PixelStoreFaults.h"
#endif

namespace {

#if defined(_WIN32)
using TFailStep = TPixelStoreFaults::TStep;
void FailNextCreation(TFailStep step) { TPixelStoreFaults::FailNext = step; }
#else
enum class TFailStep { None };  // natively nothing is diverted
void FailNextCreation(TFailStep) {}
#endif

struct TClip {
  int32_t OriginX, OriginY;
  TRect Area;
};

void Apply(TLinearBitmap& bitmap, const TClip& clip) { bitmap.SetClip(clip.OriginX, clip.OriginY, clip.Area); }

// The pixels of target after placing source at logical (x, y), each pixel that lands inside
// the clip and the bitmap becoming combine(sourcePixel, targetPixel).
template <typename TCombine>
std::vector<TPixel> Expected(TLinearBitmap& target, const TClip& clip, TLinearBitmap& source, int32_t x, int32_t y,
                             TCombine combine) {
  std::vector<TPixel> result = Snapshot(target);
  const std::vector<TPixel> from = Snapshot(source);
  for (int32_t row = 0; row < source.Height(); ++row) {
    for (int32_t column = 0; column < source.Width(); ++column) {
      const int32_t px = x - clip.OriginX + column, py = y - clip.OriginY + row;
      if (!clip.Area.Contains(px, py)) continue;
      if (px < 0 || px >= target.Width() || py < 0 || py >= target.Height()) continue;
      TPixel& to = result[static_cast<size_t>(py) * target.Width() + px];
      to = combine(from[static_cast<size_t>(row) * source.Width() + column], to);
    }
  }
  return result;
}

TPixel ReferenceBlend(TPixel s, TPixel d) {
  const double a = s >> 24;
  TPixel result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    result |= static_cast<TPixel>(sc + std::floor(a * (dc - sc) / 256)) << shift;
  }
  return result;
}

TPixel Copied(TPixel s, TPixel) { return s; }

// Size, origin and clip at once.
std::vector<int32_t> Frame(const TLinearBitmap& bitmap) {
  const TRect& clip = bitmap.Clip();
  return {bitmap.Width(), bitmap.Height(), bitmap.OriginX(), bitmap.OriginY(),
          clip.Left,      clip.Top,        clip.Right,       clip.Bottom};
}

// A random clip: mostly inside the bitmap, sometimes reaching past its edges or empty.
TClip RandomClip(std::mt19937& random, int32_t width, int32_t height) {
  auto in = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
  const int32_t left = in(-4, width), top = in(-4, height);
  return {in(-12, 12), in(-12, 12), {left, top, in(left, width + 5), in(top, height + 5)}};
}

// Each way a creation can fail: the step refused, the size asked for, the error raised.
struct TCreationFailure {
  TFailStep Step;
  int32_t Width, Height;
  std::string Message;
};

}  // namespace

TEST(LinearBitmap, BlendAndDrawMatchThePlainFormulasForRandomPlacesAndClips) {
  std::mt19937 random(11);
  auto in = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
  TLinearBitmap target(37, 29);
  for (int trial = 0; trial < 400; ++trial) {
    TLinearBitmap source(in(1, 24), in(1, 24));
    FillRandom(source, random);
    FillRandom(target, random);
    const TClip clip = RandomClip(random, target.Width(), target.Height());
    Apply(target, clip);
    const int32_t x = in(-30, 60), y = in(-30, 50);
    const bool blend = trial % 2 == 0;
    const std::vector<TPixel> expected =
        blend ? Expected(target, clip, source, x, y, ReferenceBlend) : Expected(target, clip, source, x, y, Copied);
    if (blend)
      target.BlendFrom(source, x, y);
    else
      source.Draw(target.Canvas().Handle(), x, y);
    ASSERT_EQ(Snapshot(target), expected) << (blend ? "blend" : "draw") << " trial " << trial << " at " << x << ","
                                          << y;
  }
}

TEST(LinearBitmap, SourcesWhollyOutsideTheClipChangeNothing) {
  std::mt19937 random(3);
  TLinearBitmap target(40, 40), source(8, 8);
  FillRandom(target, random);
  FillRandom(source, random);
  const std::vector<TPixel> before = Snapshot(target);
  // Clip 10..19 in pixels; origin (5, 5) puts logical (15, 15) at its top-left.
  target.SetClip(5, 5, {10, 10, 20, 20});
  const int32_t places[][2] = {{7, 15}, {15, 7}, {25, 15}, {15, 25}, {7, 7}, {25, 25}};
  for (const auto& at : places) {
    target.BlendFrom(source, at[0], at[1]);
    source.Draw(target.Canvas().Handle(), at[0], at[1]);
    ASSERT_EQ(Snapshot(target), before) << at[0] << "," << at[1];
  }
}

TEST(LinearBitmap, BlendExtremesAndAlphaFromLuma) {
  TLinearBitmap target(2, 1), source(2, 1);
  source.GetBits()[0] = 0x00123456;  // alpha 0: the source exactly
  source.GetBits()[1] = 0xFFFFFFFF;  // alpha 255 over black: 255 * -255 >> 8 rounds down to -255
  target.GetBits()[0] = 0x80ABCDEF;
  target.GetBits()[1] = 0x00000000;
  target.BlendFrom(source, 0, 0);
  EXPECT_EQ(PixelAt(target, 0, 0), 0x00123456u);
  EXPECT_EQ(PixelAt(target, 1, 0), 0x00000000u);

  TLinearBitmap luma(3, 1);
  luma.GetBits()[0] = 0x00FFFFFF;
  luma.GetBits()[1] = 0xFF000000;
  luma.GetBits()[2] = 0x0000FF00;  // green alone: 59 * 255 / 100
  luma.AlphaFromLuma();
  EXPECT_EQ(PixelAt(luma, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(luma, 1, 0), 0x00000000u);
  EXPECT_EQ(PixelAt(luma, 2, 0), 0x9600FF00u);
}

TEST(LinearBitmap, ABitmapDrawsAndBlendsOntoItself) {
  TLinearBitmap bitmap(3, 6);
  for (int32_t row = 0; row < 6; ++row)
    for (int32_t column = 0; column < 3; ++column) bitmap.GetBits()[row * 3 + column] = static_cast<TPixel>(row);
  // Two rows down: rows must move from the bottom up, or row 0 would reach row 4 too.
  bitmap.Draw(bitmap.Canvas().Handle(), 0, 2);
  // Alpha 0 over itself changes nothing, and must not wait for its own lock.
  bitmap.BlendFrom(bitmap, 0, 0);
  const TPixel rows[] = {0, 1, 0, 1, 2, 3};
  for (int32_t row = 0; row < 6; ++row) EXPECT_EQ(PixelAt(bitmap, 2, row), rows[row]) << row;
}

TEST(LinearBitmap, AnEmptyBitmapHasNoPixelsAndDrawsNothing) {
  TLinearBitmap empty, wide(5, 0), target(4, 4);
  FillWith(target, 0x11223344);
  EXPECT_EQ(empty.GetBits(), nullptr);
  EXPECT_EQ(wide.GetBits(), nullptr);
  EXPECT_EQ(empty.Canvas().Handle(), nullptr);
  empty.Draw(target.Canvas().Handle(), 0, 0);
  empty.Draw(nullptr, 0, 0);
  target.BlendFrom(wide, 0, 0);
  wide.BlendFrom(target, 0, 0);
  empty.Canvas().FillRect(0, 0, 5, 5);
  EXPECT_EQ(Snapshot(target), std::vector<TPixel>(16, 0x11223344));
  EXPECT_EQ(Frame(wide), (std::vector<int32_t>{5, 0, 0, 0, 0, 0, 5, 0}));
}

TEST(LinearBitmap, SetSizeMakesPixelsOnlyForANewSizeAndResetsTheClip) {
  TLinearBitmap bitmap(8, 4);
  bitmap.SetClip(3, 3, {1, 1, 3, 3});
  TPixel* const bits = bitmap.GetBits();
  bitmap.SetSize(8, 4);
  EXPECT_EQ(bitmap.GetBits(), bits);  // new pixels are made before the old go: a new address
  EXPECT_EQ(Frame(bitmap), (std::vector<int32_t>{8, 4, 3, 3, 1, 1, 3, 3}));

  bitmap.SetSize(5, 9);
  EXPECT_NE(bitmap.GetBits(), bits);
  EXPECT_EQ(Frame(bitmap), (std::vector<int32_t>{5, 9, 0, 0, 0, 0, 5, 9}));

  bitmap.SetSize(0, 0);
  EXPECT_EQ(bitmap.GetBits(), nullptr);
  EXPECT_EQ(bitmap.Canvas().Handle(), nullptr);
}

TEST(LinearBitmap, AFailedCreationKeepsTheOldBitmapAndLeavesNothingBehind) {
#if defined(_WIN32)
  const TCreationFailure failures[] = {
      {TFailStep::Context, 7, 3, "CreateCompatibleDC (0) returned error in LinearBitmap"},
      {TFailStep::Section, 7, 3, "CreateDIBSection () returned error in LinearBitmap"},
      {TFailStep::Select, 7, 3, "SelectObject () returned error in LinearBitmap"}};
#else
  // Natively only a size beyond what a DIB section could hold is refused.
  const TCreationFailure failures[] = {
      {TFailStep::None, 1 << 16, 1 << 15, "Allocation of the pixels returned error in LinearBitmap"}};
#endif
  TLinearBitmap bitmap(6, 3);
  FillWith(bitmap, 0x00ABCDEF);
  const TPixel* const bits = bitmap.GetBits();
  const int32_t contexts = TSystemObjectCount::Live(TSystemObjectKind::DeviceContext);
  const int32_t bitmaps = TSystemObjectCount::Live(TSystemObjectKind::Bitmap);
  for (const TCreationFailure& failure : failures) {
    FailNextCreation(failure.Step);
    try {
      bitmap.SetSize(failure.Width, failure.Height);
      ADD_FAILURE() << "no error for " << failure.Message;
    } catch (const EPluginError& error) {
      EXPECT_EQ(error.Message(), failure.Message);
    }
    EXPECT_EQ(Frame(bitmap), (std::vector<int32_t>{6, 3, 0, 0, 0, 0, 6, 3}));
    EXPECT_EQ(bitmap.GetBits(), bits);
    EXPECT_EQ(Snapshot(bitmap), std::vector<TPixel>(18, 0x00ABCDEF));
    EXPECT_EQ(TSystemObjectCount::Live(TSystemObjectKind::DeviceContext), contexts);
    EXPECT_EQ(TSystemObjectCount::Live(TSystemObjectKind::Bitmap), bitmaps);
  }
  // The bitmap still works, and a creation in the constructor fails the same way.
  bitmap.Canvas().FillRect(0, 0, 1, 1);
  bitmap.SetSize(7, 3);
  EXPECT_EQ(bitmap.Width(), 7);
  FailNextCreation(failures[0].Step);
  EXPECT_THROW(TLinearBitmap(failures[0].Width, failures[0].Height), EPluginError);
}
