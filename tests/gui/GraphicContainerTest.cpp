// TGraphicContainer: the frame grid and its notifications, where the bitmap's alpha comes
// from, redrawing a built bitmap, and building it once under concurrent first use.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/GraphicContainer.h"
#include "gui/SystemObjectCount.h"
#include "tests/support/PictureFiles.h"
#include "tests/gui/Pixels.h"

namespace {

// Gives each pixel a distinct 24-bit colour from its position, masked so the top byte stays zero;
// for example (0, 0) gives 0x203040 and (1, 0) gives 0x406080.
uint32_t Colours(int32_t x, int32_t y) {
  return (0x203040u * static_cast<uint32_t>(x + 1) + 0x0F0501u * static_cast<uint32_t>(y)) & 0xFFFFFF;
}

// Weights the low byte by 11, the middle by 59 and the top by 30, then divides by 100 with
// truncation; the input needs a zero top byte. Colours(0, 0) = 0x203040 gives (704 + 2832 + 960) /
// 100 = 44, and 0xFF alone gives 28.
uint32_t Luma(uint32_t rgb) { return (11 * (rgb & 0xFF) + 59 * ((rgb >> 8) & 0xFF) + 30 * (rgb >> 16)) / 100; }

}  // namespace

TEST(GraphicContainer, FrameGridFollowsPictureAndFrameSizeWithNotifications) {
  std::vector<std::string> heard;
  {
    TGraphicContainer container;
    // Only this constant's address is used, as the key the callback is registered under.
    const int listener = 0;
    container.NotifyHost().Register(&listener, [&](void* sender, TGraphicNotifyEventType ev, int32_t par1) {
      EXPECT_EQ(sender, &container);
      heard.push_back(std::to_string(ev) + ":" + std::to_string(par1));
    });
    container.SetPicture(PictureOf(MakeBmp(130, 200, 24, false, Colours)));
    EXPECT_EQ(container.ImageCount(), 2 * 3);  // 64 x 64 frames, 2 by 3
    container.SetWidth(0);
    container.SetWidth(-3);  // 1 again: unchanged, no notification
    // With 1 by 65 frames the 130 by 200 picture gives 130 columns and 200 / 65 = 3 rows,
    // truncated.
    container.SetHeight(65);
    EXPECT_EQ(container.Width(), 1);
    EXPECT_EQ(container.ImageCountX(), 130);
    EXPECT_EQ(container.ImageCountY(), 3);
    const std::vector<uint8_t> wider = MakeBmp(131, 200, 24, false, Colours);
    container.Picture().LoadFromMemory(wider.data(), wider.size());  // counts as SetPicture
    EXPECT_EQ(container.ImageCount(), 131 * 3);
  }
  // Each entry is the event number and its parameter, in the order heard: picture, width, height,
  // the reloaded picture, then the container's end.
  EXPECT_EQ(heard, (std::vector<std::string>{"2:0", "1:0", "1:0", "2:0", "0:0"}));
}

TEST(GraphicContainer, AlphaComesFromTheAlphaPictureOnlyAtExactlyTheSameSize) {
  TGraphicContainer knob, sameSize, onePixelWider, greyJpeg;
  knob.SetPicture(PictureOf(MakeBmp(16, 8, 24, true, Colours)));
  sameSize.SetPicture(PictureOf(MakeBmp(16, 8, 8, false, [](int32_t x, int32_t y) { return 15u * x + y; }, GreyPalette())));
  onePixelWider.SetPicture(PictureOf(MakeBmp(17, 8, 8, false, [](int32_t, int32_t) { return 0u; }, GreyPalette())));
  // As the knob masks: white (shows through) around, black (covers) on the knob.
  greyJpeg.SetPicture(PictureOf(MakeJpeg(16, 8, true, false, [](int32_t x, int32_t) { return x < 8 ? 255u : 0u; })));

  // Each case gets a fresh container that shares the same 16 by 8 colour picture, so only the
  // alpha source differs between them.
  for (TGraphicContainer* alpha : {&sameSize, &onePixelWider, &greyJpeg}) {
    TGraphicContainer container;
    container.SetPicture(knob.Picture());
    container.SetAlpha(alpha);
    TLinearBitmap& bitmap = *container.GetBitmap();
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const TPixel pixel = PixelAt(bitmap, x, y);
        ASSERT_EQ(pixel & 0xFFFFFF, Colours(x, y));
        const uint32_t a = pixel >> 24;
        if (alpha == &greyJpeg) {
          // The lossy JPEG only comes near 255 and 0, so a margin of 5 is allowed on either side.
          ASSERT_TRUE(x < 8 ? a >= 250 : a <= 5) << x << ": " << a;
        } else {
          // The same-size grey picture gives its own value, e.g. 47 at (3, 2); the wider one is
          // ignored and alpha becomes the colour's Luma instead, 44 at (0, 0).
          ASSERT_EQ(a, alpha == &sameSize ? 15u * x + y : Luma(Colours(x, y)));
        }
      }
  }
}

TEST(GraphicContainer, NewPictureRedrawsTheBuiltBitmapAtItsSize) {
  TGraphicContainer container;
  container.SetPicture(PictureOf(MakeBmp(8, 6, 24, false, [](int32_t, int32_t) { return 0xFF0000u; })));
  TLinearBitmap* built = container.GetBitmap();
  container.SetPicture(PictureOf(MakeBmp(5, 4, 24, false, [](int32_t, int32_t) { return 0x0000FFu; })));
  // The second picture is drawn into the bitmap already built rather than into a new one, and that
  // bitmap takes the 5 by 4 size.
  ASSERT_EQ(container.GetBitmap(), built);
  ASSERT_EQ(built->Width(), 5);
  ASSERT_EQ(built->Height(), 4);
  // Pure 0x0000FF has Luma 28, so every pixel must be 0x1C0000FF.
  for (TPixel pixel : Snapshot(*built)) ASSERT_EQ(pixel, (Luma(0xFF) << 24) | 0xFFu);
}

TEST(GraphicContainer, ConcurrentFirstUsersBuildOneBitmap) {
  TGraphicContainer container;
  container.SetPicture(PictureOf(MakeJpeg(440, 264, false, false, Colours)));
  // Taken before any GetBitmap call, so the difference checked below counts only bitmaps the
  // threads created and kept.
  const int32_t bitmapsBefore = TSystemObjectCount::Live(TSystemObjectKind::Bitmap);
  std::atomic<bool> go{false};
  std::vector<TLinearBitmap*> seen(6, nullptr);
  std::vector<std::thread> users;
  for (size_t i = 0; i < seen.size(); ++i)
    users.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = container.GetBitmap();
    });
  go = true;
  for (std::thread& user : users) user.join();
  EXPECT_EQ(TSystemObjectCount::Live(TSystemObjectKind::Bitmap) - bitmapsBefore, 1) << "one kept, none leaked";
  for (TLinearBitmap* bitmap : seen) EXPECT_EQ(bitmap, seen[0]);
}
