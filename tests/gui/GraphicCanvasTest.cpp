// TGraphicCanvas and TGraphicElement on a headless form: the dirty list against a pixel model
// on random rectangles, the visible regions and paint order, and a paint racing two
// invalidating threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "gui/Form.h"
#include "tests/support/FormHeadless.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicElement.h"
#include "gui/RectNodePool.h"

namespace {

// One flag or counter per canvas pixel.
template <typename T>
struct TGrid {
  int32_t Width, Height;
  std::vector<T> Cells;
  TGrid(int32_t width, int32_t height) : Width(width), Height(height), Cells(size_t(width) * height) {}
  T& At(int32_t x, int32_t y) { return Cells[size_t(y) * Width + x]; }
  template <typename TOp>
  void ForEach(const TRect& r, TOp op) {
    const TRect inside = r.Intersection({0, 0, Width, Height});
    for (int32_t y = inside.Top; y < inside.Bottom; ++y)
      for (int32_t x = inside.Left; x < inside.Right; ++x) op(At(x, y), x, y);
  }
};

// Paints its piece in its own colour and notes what lay there before: the background's
// colour there means the background was painted under it in this paint.
class TRecordingElement : public TGraphicElement {
 public:
  TRecordingElement(TForm* form, TGraphicCanvas& canvas, TPixel colour, TRect place, bool opaque)
      : TGraphicElement(form), Colour(colour) {
    SetOpaque(opaque);
    SetBounds(place.Left, place.Top, place.Width(), place.Height());
    SetGfxCanvas(&canvas);
  }
  void DrawTo(TLinearBitmap& bitmap) override {
    // The back buffer's clip is the piece being drawn, in its pixels.
    const TRect clip = bitmap.Clip();
    Pieces.push_back(clip);
    TPixel* bits = bitmap.GetBits();
    for (int32_t y = clip.Top; y < clip.Bottom; ++y)
      for (int32_t x = clip.Left; x < clip.Right; ++x) {
        TPixel& pixel = bits[y * bitmap.Width() + x];
        if (pixel == Background) ++OverBackground;
        pixel = Colour;
      }
  }
  inline static TPixel Background = 0;  // the canvas's fill in the paint under test
  TPixel Colour;
  std::vector<TRect> Pieces;
  int32_t OverBackground = 0;
};

TEST(GraphicCanvas, SubtractRectLeavesTheOutsidePiecesInOrderAndLosesNoNode) {
  TRectNodePool pool;
  TRectNode* head = pool.New({0, 0, 10, 10}, pool.New({0, 0, 10, 10}));
  pool.SubtractRect(head, {3, 3, 6, 6});
  // Each piece goes right after the node it came from: right, left, bottom, top.
  std::vector<std::array<int32_t, 4>> pieces;
  for (TRectNode* n = head->Next; n; n = n->Next) pieces.push_back({n->Rect.Left, n->Rect.Top, n->Rect.Right, n->Rect.Bottom});
  EXPECT_EQ(pieces, (std::vector<std::array<int32_t, 4>>{{6, 3, 10, 6}, {0, 3, 3, 6}, {0, 6, 10, 10}, {0, 0, 10, 3}}));
  EXPECT_EQ(pool.LiveNodes(), 5u);
  pool.SubtractRect(head, {-5, -5, 20, 20});
  EXPECT_EQ(head->Next, nullptr);
  pool.FreeChain(head);
  EXPECT_EQ(pool.LiveNodes(), 0u);
}

// The window is asked to repaint exactly the area that was not yet pending, in pieces that
// never overlap; the list holds just those pieces until a paint takes them.
TEST(GraphicCanvas, DirtyListGrowsByExactlyTheNewAreaOnRandomRectangles) {
  TForm form(nullptr, 200, 150);
  TFormHeadless& window = TFormHeadless::Of(form);
  TGraphicCanvas canvas(&form);
  canvas.SetBounds(13, 7, 100, 80);
  canvas.SetColor(RgbColor(0x30, 0x20, 0x10));
  form.Update();
  const size_t regionNodes = canvas.LiveNodes();  // the background's head and piece
  std::mt19937 random(12);
  std::uniform_int_distribution<int32_t> coordinate(-40, 140), extent(0, 60);
  for (int round = 0; round < 30; ++round) {
    window.TakeInvalidated();
    TGrid<uint8_t> pending(100, 80);
    size_t pieces = 0;
    for (int i = 0; i < 25; ++i) {
      const int32_t left = coordinate(random), top = coordinate(random);
      const TRect rect{left, top, left + extent(random) - 4, top + extent(random) - 4};  // some empty
      TGrid<uint8_t> fresh(100, 80);
      size_t freshArea = 0;
      if (!rect.Empty())
        pending.ForEach(rect, [&](uint8_t& cell, int32_t x, int32_t y) {
          if (!cell) fresh.At(x, y) = true, ++freshArea;
          cell = true;
        });
      canvas.AddDirtyRect(rect, false);
      size_t invalidatedArea = 0;
      for (const TRect& r : window.TakeInvalidated()) {
        ++pieces;
        const TRect piece = r.Offset(-13, -7);
        ASSERT_FALSE(piece.Empty());
        fresh.ForEach(piece, [&](uint8_t& cell, int32_t, int32_t) {
          ASSERT_TRUE(cell) << "invalidated twice or outside the new area";
          cell = false;
          ++invalidatedArea;
        });
        ASSERT_GE(piece.Left, 0);
        ASSERT_LE(piece.Right, 100);
        ASSERT_GE(piece.Top, 0);
        ASSERT_LE(piece.Bottom, 80);
      }
      ASSERT_EQ(invalidatedArea, freshArea) << "round " << round << " rectangle " << i;
      ASSERT_EQ(canvas.LiveNodes(), regionNodes + pieces);
    }
    form.Update();
    ASSERT_EQ(canvas.LiveNodes(), regionNodes);
  }
  // A layout change reported with a rectangle wholly outside still rebuilds the regions: the
  // element turned see-through meanwhile, so the background is painted under it again.
  TRecordingElement element(&form, canvas, 0x00FF0000, {20, 20, 30, 30}, true);
  TRecordingElement::Background = PixelOf(canvas.Color());
  form.Update();
  element.SetOpaque(false);
  canvas.AddDirtyRect({-50, -50, -40, -40}, true);
  element.Redraw();
  element.OverBackground = 0;
  form.Update();
  EXPECT_EQ(element.OverBackground, 100);
}

TEST(GraphicCanvas, RegionsHideWhatOpaqueElementsCoverAndPaintBottomUp) {
  TForm form(nullptr, 300, 200);
  TGraphicCanvas canvas(&form);
  canvas.SetBounds(10, 10, 120, 80);
  // In form coordinates; canvas coordinates are 10 less.
  TRecordingElement lower(&form, canvas, 0x00000001, {20, 20, 60, 50}, true);
  TRecordingElement upper(&form, canvas, 0x00000002, {40, 30, 80, 60}, true);
  TRecordingElement knob(&form, canvas, 0x00000003, {100, 60, 140, 80}, false);  // partly outside
  TRecordingElement glass(&form, canvas, 0x00000004, {30, 25, 45, 35}, false);  // over the lower one
  TRecordingElement outside(&form, canvas, 0x00000005, {140, 10, 160, 30}, true);
  TRecordingElement hidden(&form, canvas, 0x00000006, {0, 0, 300, 200}, true);
  hidden.SetVisible(false);
  // Joining again, last, leaves it where the form's child order puts it: lowest.
  lower.SetGfxCanvas(nullptr);
  lower.SetGfxCanvas(&canvas);
  TRecordingElement* all[] = {&lower, &upper, &knob, &glass, &outside, &hidden};

  for (uint32_t pass = 0; pass < 2; ++pass) {
    // A new fill each pass: an element that meets it was drawn over background painted now.
    canvas.SetColor(RgbColor(0x5A, 0xC3, 0x17 + pass));
    TRecordingElement::Background = PixelOf(canvas.Color());
    for (TRecordingElement* e : all) e->Pieces.clear(), e->OverBackground = 0;
    form.Update();
    TGrid<int> painted(120, 80);
    for (TRecordingElement* e : all)
      for (const TRect& piece : e->Pieces) painted.ForEach(piece, [](int& n, int32_t, int32_t) { ++n; });
    EXPECT_TRUE(outside.Pieces.empty());
    EXPECT_TRUE(hidden.Pieces.empty());
    const TRect upperRect = canvas.GetElementRect(upper);
    for (const TRect& piece : lower.Pieces) EXPECT_FALSE(piece.Intersects(upperRect));
    EXPECT_EQ(lower.OverBackground, 0) << "pass " << pass;
    EXPECT_EQ(upper.OverBackground, 0);
    EXPECT_EQ(glass.OverBackground, 0);
    EXPECT_EQ(knob.OverBackground, 30 * 20);
    int32_t twice = 0;
    for (int n : painted.Cells) twice += n > 1;
    EXPECT_EQ(twice, 15 * 10);  // only the glass lies over another element

    TLinearBitmap& back = canvas.BackBuffer();
    const TPixel* bits = back.GetBits();
    auto at = [&](int32_t x, int32_t y) { return bits[y * back.Width() + x]; };
    EXPECT_EQ(at(0, 0), TRecordingElement::Background);
    EXPECT_EQ(at(10, 35), 0x00000001u);
    EXPECT_EQ(at(50, 45), 0x00000002u);
    EXPECT_EQ(at(25, 20), 0x00000004u);
    EXPECT_EQ(at(119, 69), 0x00000003u);
    // The window got the whole back buffer.
    TLinearBitmap& screen = TFormHeadless::Of(form).Screen();
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 120; ++x)
        ASSERT_EQ(screen.GetBits()[(y + 10) * screen.Width() + x + 10], at(x, y)) << x << "," << y;

    // Moved off the lower element, which is then painted whole.
    upper.SetBounds(60, 50, 40, 30);
  }
}

// An element marked again while a paint has already drawn it shows its new state when that paint
// ends, and the list gives back every node it took.
TEST(GraphicCanvas, AnElementMarkedWhilePaintedShowsItsNewState) {
  TForm form(nullptr, 200, 120);
  TGraphicCanvas canvas(&form);
  canvas.SetBounds(0, 0, 200, 120);
  class TStamp : public TGraphicElement {
   public:
    explicit TStamp(TForm* form) : TGraphicElement(form), Hits(200, 120) {}
    void DrawTo(TLinearBitmap& bitmap) override {
      const TPixel stamp = Version.load();
      TPixel* bits = bitmap.GetBits();
      for (int32_t y = bitmap.Clip().Top; y < bitmap.Clip().Bottom; ++y)
        for (int32_t x = bitmap.Clip().Left; x < bitmap.Clip().Right; ++x) {
          bits[y * bitmap.Width() + x] = stamp;
          ++Hits.At(x, y);
        }
      if (RemarkWhilePainted) {
        RemarkWhilePainted = false;
        ++Version;
        Redraw();
      }
    }
    bool RemarkWhilePainted = false;  // changes and marks itself once its first piece is painted
    std::atomic<TPixel> Version{0};
    TGrid<int> Hits;
  } stamp(&form);
  stamp.SetOpaque(true);
  stamp.SetBounds(0, 0, 200, 120);
  stamp.SetGfxCanvas(&canvas);
  form.Update();
  const size_t regionNodes = canvas.LiveNodes();
  // Marked again while a paint has already drawn it: the area pending in the node being painted
  // must not count, and the new state shows when that paint ends.
  stamp.RemarkWhilePainted = true;
  stamp.Redraw();
  form.Update();
  for (TPixel pixel : std::vector<TPixel>(canvas.BackBuffer().GetBits(), canvas.BackBuffer().GetBits() + 200 * 120))
    ASSERT_EQ(pixel, stamp.Version.load());
  EXPECT_EQ(canvas.LiveNodes(), regionNodes);
}
// The audio thread reports parameters: it must never wait on a paint. Its redraws leave a mark
// and one wake-up message; the window's thread does the marking.
TEST(GraphicCanvas, RedrawsFromOtherThreadsAreLeftToTheWindowsThread) {
  TForm form(nullptr, 100, 100);
  TFormHeadless& window = TFormHeadless::Of(form);
  TGraphicCanvas canvas(&form);
  canvas.SetBounds(0, 0, 100, 100);
  struct TBlock : TGraphicElement {
    using TGraphicElement::TGraphicElement;
    void DrawTo(TLinearBitmap&) override {}
  } block(&form), other(&form);
  block.SetBounds(10, 10, 20, 20);
  other.SetBounds(50, 50, 20, 20);
  block.SetGfxCanvas(&canvas);
  other.SetGfxCanvas(&canvas);
  form.Update();
  window.TakeInvalidated();
  std::thread([&] {
    for (int i = 0; i < 100; ++i) {
      block.Redraw();
      other.RedrawRect({0, 0, 5, 5});
    }
  }).join();
  EXPECT_TRUE(window.TakeInvalidated().empty());
  EXPECT_EQ(window.DeliverPosted(), 0) << "other threads post nothing: the heartbeat serves them all";
  const std::vector<TRect> marked = window.TakeInvalidated();
  EXPECT_EQ(marked, (std::vector<TRect>{{10, 10, 30, 30}, {50, 50, 70, 70}}));
  form.Update();
  block.Redraw();  // on the window's thread: at once
  EXPECT_EQ(window.TakeInvalidated().size(), 1u);
  // The canvas's own entry from another thread (a picture changed) repaints it all.
  form.Update();
  std::thread([&] { canvas.AddDirtyRect({0, 0, 5, 5}, false); }).join();
  EXPECT_TRUE(window.TakeInvalidated().empty());
  window.DeliverPosted();
  EXPECT_EQ(window.TakeInvalidated(), (std::vector<TRect>{{0, 0, 100, 100}}));
}

}  // namespace
