// The popup list on a headless form: layout around its anchor edge, the hit test and the rows
// it repaints, auto-scroll ticks, and rows drawn as faces within the clip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/BevelFace.h"
#include "gui/Form.h"
#include "tests/support/FormHeadless.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicList.h"
#include "tests/gui/Pixels.h"

namespace {

constexpr int32_t kRow = 21;

TListItems Numbered(int32_t count) {
  TListItems items;
  for (int32_t i = 0; i < count; ++i) items.push_back({"item " + std::to_string(i), i});
  return items;
}

// A list growing up from y = 250, 9 rows of 21 before it scrolls.
struct GraphicListTest : ::testing::Test {
  GraphicListTest() {
    canvas.SetBounds(0, 0, 400, 300);
    list.SetTickInterval(1000000);  // ticks are driven by hand
    list.SetShowItemCount(9);
    list.SetItemHeight(kRow);
    list.SetBounds(10, 250, 100, 0);
    list.SetGfxCanvas(&canvas);
    list.SetVisible(true);
  }
  int32_t Bottom() { return list.Top() + list.Height(); }
  // The pointer over the middle of a row, in screen coordinates as the owner passes it on.
  void PointAtRow(int32_t row) {
    list.TrackPoint(form.ClientToScreen({list.Left() + 50, list.Top() + row * kRow + kRow / 2}));
  }
  // The rows the window was asked to repaint since the last paint.
  std::vector<int32_t> RepaintedRows() {
    std::vector<int32_t> rows;
    for (const TRect& r : window.TakeInvalidated()) {
      EXPECT_EQ(std::vector<int32_t>({r.Left, r.Right, r.Bottom - r.Top}), std::vector<int32_t>({10, 110, kRow}));
      rows.push_back((r.Top - list.Top()) / kRow);
    }
    form.Update();
    return rows;
  }
  TForm form{nullptr, 400, 300};
  TFormHeadless& window = TFormHeadless::Of(form);
  TGraphicCanvas canvas{&form};
  TGraphicList list{&form};
};

}  // namespace

TEST_F(GraphicListTest, KeepsItsAnchorEdgeAndHitTestsRowsAndArrows) {
  list.SetItems(Numbered(9));
  EXPECT_FALSE(list.Scrolling());
  EXPECT_EQ(std::make_pair(list.Height(), Bottom()), std::make_pair(9 * kRow, 250));
  form.Update();
  window.TakeInvalidated();
  PointAtRow(4);
  EXPECT_EQ(list.Hot(), 4);
  EXPECT_EQ(RepaintedRows(), (std::vector<int32_t>{4}));
  PointAtRow(1);
  PointAtRow(1);
  EXPECT_EQ(RepaintedRows(), (std::vector<int32_t>{4, 1}));
  list.TrackPoint(form.ClientToScreen({list.Left() + 100, list.Top()}));
  EXPECT_EQ(list.Hot(), TGraphicList::kHotNone);

  list.SetItems(Numbered(12));  // up arrow, items from TopItem(), down arrow
  EXPECT_TRUE(list.Scrolling());
  EXPECT_EQ(std::make_pair(list.Height(), Bottom()), std::make_pair(11 * kRow, 250));
  list.SetItemIndex(10);  // becomes the lowest visible row
  EXPECT_EQ(list.TopItem(), 2);
  const int32_t expected[] = {TGraphicList::kHotUpArrow, 2, 10, TGraphicList::kHotDownArrow, TGraphicList::kHotNone};
  const int32_t rows[] = {0, 1, 9, 10, 11};
  for (int i = 0; i < 5; ++i) {
    PointAtRow(rows[i]);
    EXPECT_EQ(list.Hot(), expected[i]) << "row " << rows[i];
  }

  list.SetDirDown(true);  // flips below the same edge, then keeps its top
  EXPECT_EQ(list.Top(), 250);
  list.SetItems(Numbered(3));
  EXPECT_EQ(std::make_pair(list.Top(), list.Height()), std::make_pair(250, 3 * kRow));
}

TEST_F(GraphicListTest, RestingOnAnArrowScrollsARowPerTickAfterOneTickOfDelay) {
  list.SetItems(Numbered(12));  // tops 0 to 3
  PointAtRow(0);
  list.Tick();  // arms
  list.Tick();  // already at the top
  EXPECT_EQ(list.TopItem(), 0);
  PointAtRow(10);  // straight across: still armed
  list.Tick();
  EXPECT_EQ(list.TopItem(), 1);
  for (int i = 0; i < 3; ++i) list.Tick();
  EXPECT_EQ(list.TopItem(), 3);
  PointAtRow(5);
  list.Tick();  // disarms
  PointAtRow(0);
  list.Tick();
  EXPECT_EQ(list.TopItem(), 3);
  list.Tick();
  EXPECT_EQ(list.TopItem(), 2);
  PointAtRow(3);
  EXPECT_EQ(list.Hot(), 4);

  // The window's timer ticks while the list shows (the first tick arms), and stops with it.
  list.SetTickInterval(45);
  PointAtRow(10);
  TFormHeadless::Of(form).AdvanceMs(3 * 45);
  EXPECT_EQ(list.TopItem(), 3);
  list.SetVisible(false);
  PointAtRow(0);
  TFormHeadless::Of(form).AdvanceMs(10 * 45);
  EXPECT_EQ(list.TopItem(), 3);
}

TEST_F(GraphicListTest, DrawsTheRowsInTheClipAsFaces) {
  list.SetShowItemCount(3);
  list.SetBorder(4);
  list.SetColor(RgbColor(150, 120, 90));
  TFont font;
  font.Color = RgbColor(250, 250, 0);
  font.Bold = true;
  list.SetFont(font);
  list.SetItems(Numbered(12));
  list.SetItemIndex(11);  // the last window: only the up arrow is enabled
  PointAtRow(2);          // item 10

  const int32_t w = list.Width(), h = list.Height();
  TLinearBitmap expected(w, h), drawn(w, h);
  const TFont arrows{"Marlett", font.Height, false, font.Color};
  const struct {
    const char* Text;
    bool Pressed, Enabled, Arrow;
  } faces[] = {{"5", false, true, true}, {"item 9", false, true, false}, {"item 10", true, true, false},
               {"item 11", false, true, false}, {"6", false, false, true}};
  for (int32_t r = 0; r < 5; ++r) {
    TBevelFace face{list.Color(), faces[r].Pressed, faces[r].Enabled, TAlignment::LeftJustify, 4, faces[r].Text, font};
    if (faces[r].Arrow) face.Font = arrows, face.Alignment = TAlignment::Center;
    DrawBevelFace(expected.Canvas(), TRect::OfSize(0, r * kRow, w, kRow), face);
  }
  // From inside the second row to inside the fourth: partly covered rows are drawn too.
  const TRect clip{0, kRow + 7, w, 3 * kRow + 4};
  FillWith(drawn, 0x7F000000);
  drawn.SetClip(0, 0, clip);
  list.DrawTo(drawn);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      ASSERT_EQ(PixelAt(drawn, x, y), clip.Contains(x, y) ? PixelAt(expected, x, y) : 0x7F000000u)
          << "at " << x << "," << y;
}
