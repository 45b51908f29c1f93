// Skin pictures: BMP files and JPEG streams decoded against the pixels they were made from,
// and damaged, truncated or oversized input refused before anything is read out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "common/PluginError.h"
#include "gui/Picture.h"
#include "tests/support/PictureFiles.h"
#include "tests/gui/Pixels.h"

namespace {

uint32_t Pattern(int32_t x, int32_t y) { return (static_cast<uint32_t>(x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF; }

// A smooth picture up to 510 x 510, which JPEG keeps close.
uint32_t Gradient(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x / 2) << 16) | (static_cast<uint32_t>(std::min(y, 255)) << 8) | static_cast<uint32_t>((x + y) / 3);
}

// Decodes into a bitmap two pixels wider and one taller than the picture, whose margin must
// keep its fill (a wrong row stride or an overrun shows there), and answers the largest
// difference of a colour byte from expected. Every decoded alpha must be 0.
int WorstDifference(const TPicture& picture, const TPixelSource& expected) {
  TLinearBitmap bitmap(picture.Width() + 2, picture.Height() + 1);
  FillWith(bitmap, 0xFFFFFFFF);
  picture.DrawInto(bitmap);
  int worst = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const TPixel pixel = PixelAt(bitmap, x, y);
      const bool inside = x < picture.Width() && y < picture.Height();
      EXPECT_EQ(pixel >> 24, inside ? 0u : 0xFFu) << x << "," << y;
      const TPixel want = inside ? expected(x, y) : 0xFFFFFF;
      for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
    }
  return worst;
}

std::string RefusalOf(const std::vector<uint8_t>& bytes) {
  try {
    const TPicture picture = PictureOf(bytes);
    TLinearBitmap bitmap(picture.Width(), picture.Height());
    picture.DrawInto(bitmap);
  } catch (const EPluginError& error) {
    return error.Message();
  }
  return "";
}

}  // namespace

TEST(Picture, BmpRowOrdersPaddingAndPalettesDecodeExactly) {
  // Indices past the short palette's end read black.
  std::vector<uint32_t> palette(200);
  for (uint32_t i = 0; i < palette.size(); ++i) palette[i] = Pattern(static_cast<int32_t>(i), 7);
  auto index = [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 7 + y * 13) & 0xFF; };
  auto paletted = [&](int32_t x, int32_t y) { return index(x, y) < palette.size() ? palette[index(x, y)] : 0; };
  for (const auto& [width, height, topDown] : {std::make_tuple(1, 1, false), std::make_tuple(5, 4, true),
                                               std::make_tuple(3, 2, false), std::make_tuple(650, 780, false)}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const TPicture truecolour = PictureOf(MakeBmp(width, height, 24, topDown, Pattern));
    const TPicture indexed = PictureOf(MakeBmp(width, height, 8, !topDown, index, palette));
    ASSERT_EQ(truecolour.Format(), TPictureFormat::Bmp);
    ASSERT_EQ(indexed.Width(), width);
    ASSERT_EQ(indexed.Height(), height);
    EXPECT_EQ(WorstDifference(truecolour, Pattern), 0);
    EXPECT_EQ(WorstDifference(indexed, paletted), 0);
  }
}

TEST(Picture, JpegGreyAndColourBaselineAndProgressiveDecodeCloseToTheirSource) {
  for (const bool grey : {false, true})
    for (const bool progressive : {false, true})
      for (const auto& [width, height] : {std::make_pair(17, 9), std::make_pair(440, 264)}) {
        SCOPED_TRACE(std::string(grey ? "grey " : "colour ") + (progressive ? "progressive " : "baseline ") + std::to_string(width));
        auto source = [grey](int32_t x, int32_t y) { return grey ? Gradient(x, y) >> 16 : Gradient(x, y); };
        const TPicture picture = PictureOf(MakeJpeg(width, height, grey, progressive, source));
        ASSERT_EQ(picture.Format(), TPictureFormat::Jpeg);
        ASSERT_EQ(picture.Width(), width);
        ASSERT_EQ(picture.Height(), height);
        EXPECT_LE(WorstDifference(picture, [&](int32_t x, int32_t y) { return grey ? source(x, y) * 0x010101 : source(x, y); }), 8);
      }
}

TEST(Picture, TruncatedMalformedAndOversizedInputIsRefused) {
  const std::vector<uint8_t> bmp = MakeBmp(5, 3, 24, false, Pattern);
  const std::vector<uint8_t> jpeg = MakeJpeg(24, 16, false, true, Gradient);
  // Every cut: a refusal, at loading or at the latest while decoding; never a picture.
  for (const auto* whole : {&bmp, &jpeg})
    for (size_t size = 1; size < whole->size(); ++size)
      ASSERT_NE(RefusalOf(std::vector<uint8_t>(whole->begin(), whole->begin() + size)), "") << "cut to " << size;

  auto edited = [&bmp](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = bmp;
    std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
    return file;
  };
  // A header that claims 8000 x 8000 pixels is refused before anything is decoded.
  std::vector<uint8_t> huge = MakeJpeg(8, 8, true, false, Gradient);
  const uint8_t startOfFrame[] = {0xFF, 0xC0}, size8000[] = {0x1F, 0x40, 0x1F, 0x40};
  const auto frame = std::search(huge.begin(), huge.end(), std::begin(startOfFrame), std::end(startOfFrame));
  ASSERT_NE(frame, huge.end());
  std::copy(std::begin(size8000), std::end(size8000), frame + 5);  // height and width
  for (const auto& [file, why] : std::vector<std::pair<std::vector<uint8_t>, std::string>>{
           {edited(28, {16}), "16 bits per pixel"},
           {edited(30, {1}), "compressed"},
           {edited(26, {2}), "planes"},
           {edited(14, {12}), "unsupported header"},
           {edited(18, {0, 0, 0, 0}), "no pixels"},
           {edited(22, {0, 0, 0, 0x80}), "no pixels"},
           {edited(10, {0xFF, 0xFF, 0, 0}), "truncated before its pixels"},
           {edited(10, {20}), "overlap"},
           {MakeBmp(2, 2, 8, false, Pattern, std::vector<uint32_t>(300)), "palette of 300"},
           {std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}, "neither"},
           {huge, "16 Mpixel limit"}})
    EXPECT_NE(RefusalOf(file).find(why), std::string::npos) << why << ": " << RefusalOf(file);

  // A refused load keeps the picture it had; an empty buffer empties it.
  TPicture picture = PictureOf(bmp);
  EXPECT_THROW(picture.LoadFromMemory(huge.data(), huge.size()), EPluginError);
  EXPECT_EQ(picture.Width(), 5);
  TLinearBitmap tooSmall(5, 2);
  EXPECT_THROW(picture.DrawInto(tooSmall), EPluginError);
  picture.LoadFromMemory(nullptr, 0);
  EXPECT_TRUE(picture.Empty());
}
