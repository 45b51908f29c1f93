// The selector button on a headless form: clicks, switching, the popup cycle and its clean-up,
// and the binding to a real parameter of our parameter host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/BevelFace.h"
#include "gui/Form.h"
#include "tests/support/FormHeadless.h"
#include "gui/GraphicButton.h"
#include "gui/GraphicCanvas.h"
#include "gui/VSTParameterSource.h"
#include "params/VSTParameterHost.h"
#include "tests/support/LambdaParameterHandlers.h"
#include "tests/gui/Pixels.h"

namespace {

constexpr TMouseButton kLeft = TMouseButton::Left, kRight = TMouseButton::Right;

// A 80 by 21 button at (100, 200) that logs C for OnChange and A for OnAltClick.
struct ButtonTest : ::testing::Test {
  ButtonTest() {
    canvas.SetBounds(0, 0, 400, 300);
    button.SetBounds(100, 200, 80, 21);
    button.SetScrollInterval(1000000);  // the popup's own ticks are not under test here
    button.SetShowPopupItemCount(9);
    button.SetGfxCanvas(&canvas);
    button.OnChange = [this](TGraphicButton&) { log += "C"; };
    button.OnAltClick = [this](TGraphicButton&) { log += "A"; };
  }
  void Click(TMouseButton which, int32_t upX = 120, int32_t upY = 210) {
    window.MouseDown(which, {}, 120, 210);
    window.MouseMove({}, upX, upY);
    window.MouseUp(which, {}, upX, upY);
  }
  // Presses, moves to a popup row (or beside it at x) and releases there.
  void PickRow(int32_t row, int32_t x = 120) {
    window.MouseDown(kLeft, {}, 120, 210);
    ASSERT_NE(button.Popup(), nullptr);
    const int32_t y = button.Popup()->TControl::Top() + row * 21 + 10;
    window.MouseMove({}, x, y);
    window.MouseUp(kLeft, {}, x, y);
    EXPECT_EQ(button.Popup(), nullptr);
  }
  std::string TakeLog() { return std::exchange(log, std::string()); }

  TForm form{nullptr, 400, 300};
  TFormHeadless& window = TFormHeadless::Of(form);
  TGraphicCanvas canvas{&form};
  TGraphicButton button{&form};
  std::string log;
};

}  // namespace

TEST_F(ButtonTest, ClicksStepSwitchAndFireAsCompleted) {
  TLinearBitmap drawn(80, 21), expected(80, 21);
  TBevelFace face;
  face.Color = button.Color();
  face.Text = "No values";
  DrawBevelFace(expected.Canvas(), {0, 0, 80, 21}, face);
  button.DrawTo(drawn);
  EXPECT_EQ(Snapshot(drawn), Snapshot(expected));
  button.SetItemIndex(3);
  EXPECT_EQ(button.ItemIndex(), -1);
  button.SetValues({"Reset"});
  Click(kLeft);
  Click(kLeft);
  EXPECT_EQ(TakeLog(), "AA");  // one value: nothing to step to

  button.SetValues({"a", "b", "c"});
  Click(kLeft);
  Click(kLeft);
  Click(kLeft);
  EXPECT_EQ(button.ItemIndex(), 0);  // wrapped
  EXPECT_EQ(TakeLog(), "CACACA");
  Click(kLeft, 300, 250);  // released outside
  Click(kRight);           // not switching
  EXPECT_EQ(TakeLog(), "");

  button.SetSwitching(true);
  button.SetDefaultItem(1);
  button.SetItemIndex(2);
  window.MouseDown(kRight, {}, 120, 210);
  EXPECT_EQ(form.Captured(), &button);
  window.MouseUp(kRight, {}, 120, 210);
  EXPECT_EQ(form.Captured(), nullptr);
  EXPECT_EQ(std::make_pair(button.ItemIndex(), button.AltItem()), std::make_pair(1, 2));
  Click(kRight);
  EXPECT_EQ(std::make_pair(button.ItemIndex(), button.AltItem()), std::make_pair(2, 1));
  EXPECT_EQ(TakeLog(), "CACA");
}

TEST_F(ButtonTest, PopupPicksByValueIndexAndOnlyARowWithAnotherValueChangesIt) {
  button.SetValues({"0", "1", "2", "3", "4", "5", "6", "7", "8"});
  button.SetShowPopup(true);
  window.MouseDown(kLeft, {}, 120, 210);
  const TGraphicList* popup = button.Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->Scrolling());
  EXPECT_EQ(std::vector<int32_t>({popup->Left(), popup->TControl::Top(), popup->Width(), popup->Height()}),
            std::vector<int32_t>({100, 200 - 189, 80, 189}));
  window.MouseUp(kLeft, {}, 120, 210);  // over the button, on no row
  PickRow(5);
  EXPECT_EQ(button.ItemIndex(), 5);
  PickRow(5);
  PickRow(2, 181);  // beside the rows
  EXPECT_EQ(button.ItemIndex(), 5);
  EXPECT_EQ(TakeLog(), "C");

  button.SetValues({"Warm", "classic", "Hard", "3", "4", "5", "6", "7", "8", "9"});
  button.SetSortedPopup(true);
  button.SetItemIndex(0);
  window.MouseDown(kLeft, {}, 120, 210);
  ASSERT_NE(button.Popup(), nullptr);
  EXPECT_TRUE(button.Popup()->Scrolling());  // 9 item rows and two arrow rows
  EXPECT_EQ(button.Popup()->TControl::Top() + button.Popup()->Height(), 200);
  EXPECT_EQ(button.Popup()->Height(), 11 * 21);
  EXPECT_EQ(button.Popup()->Items()[7].Text, "classic");  // digits first, case ignored
  EXPECT_EQ(button.Popup()->ItemIndex(), 9);  // "Warm", sorted last
  window.MouseUp(kLeft, {}, 120, 210);
  PickRow(8);  // "Hard", just above "Warm" at the bottom
  EXPECT_EQ(button.ItemIndex(), 2);
}

TEST_F(ButtonTest, GoingAwayWithThePopupOpenLeavesNoListOrCapture) {
  auto doomed = std::make_unique<TGraphicButton>(&form);
  doomed->SetBounds(200, 200, 80, 21);
  doomed->SetGfxCanvas(&canvas);
  doomed->SetValues({"a", "b"});
  doomed->SetShowPopup(true);
  window.MouseDown(kLeft, {}, 220, 210);
  ASSERT_NE(doomed->Popup(), nullptr);
  // The system takes the mouse: the popup closes, nothing is chosen.
  int32_t changes = 0;
  doomed->OnChange = [&](TGraphicButton&) { ++changes; };
  window.MouseMove({}, 220, 190);
  window.LoseCapture();
  EXPECT_EQ(doomed->Popup(), nullptr);
  window.MouseUp(kLeft, {}, 220, 190);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(doomed->ItemIndex(), 0);
  window.MouseDown(kLeft, {}, 220, 210);
  ASSERT_NE(doomed->Popup(), nullptr) << "the next press opens it again";
  doomed.reset();
  EXPECT_EQ(form.Controls().size(), 2u);
  EXPECT_EQ(form.Captured(), nullptr);
  EXPECT_FALSE(window.MouseCaptured());

  // The form first, then what stood on it.
  auto form2 = std::make_unique<TForm>(nullptr, 100, 100);
  auto canvas2 = std::make_unique<TGraphicCanvas>(form2.get());
  auto orphan = std::make_unique<TGraphicButton>(form2.get());
  orphan->SetGfxCanvas(canvas2.get());
  orphan->SetValues({"a", "b"});
  orphan->SetShowPopup(true);
  TFormHeadless::Of(*form2).MouseDown(kLeft, {}, 5, 5);
  ASSERT_NE(orphan->Popup(), nullptr);
  form2.reset();
  orphan.reset();
}

TEST_F(ButtonTest, BoundButtonShowsWhatItsParameterHolds) {
  TVSTParameterHost host;
  TVSTParameter& model = host.Parameters.Add();
  model.SetName("Model");
  model.SetMaxValue(3);
  std::vector<float> requests;
  bool accept = true;
  TLambdaEdits edits;
  edits.Request = [&](TVSTParameter& param, float value) {
    requests.push_back(value);
    if (accept) param.SetNormalizedValue(value);
  };
  host.SetEdits(&edits);
  TVSTParameterHostProxy proxy;
  proxy.SetHost(&host);
  auto source = std::make_unique<TVSTParameterSource>();
  source->SetProxy(&proxy);
  source->SetVSTParamName("model");
  button.SetValues({"a", "b", "c", "d"});
  model.SetCurValue(2);
  button.SetParamSrc(source.get());
  EXPECT_EQ(button.ItemIndex(), 2);
  model.SetCurValue(1);  // from the host
  EXPECT_EQ(button.ItemIndex(), 1);

  Click(kLeft);
  EXPECT_EQ(model.CurValue(), 2);
  button.SetSwitching(true);
  Click(kRight);  // to the default and back, through the parameter
  EXPECT_EQ(model.CurValue(), 0);
  Click(kRight);
  EXPECT_EQ(model.CurValue(), 2);
  EXPECT_EQ(button.ItemIndex(), 2);
  EXPECT_EQ(TakeLog(), "CACACA");
  EXPECT_EQ(requests, (std::vector<float>{2 / 3.0f, 0.0f, 2 / 3.0f}));

  accept = false;  // a request the plug-in does not take shows nothing new
  Click(kLeft);
  EXPECT_EQ(requests.back(), 1.0f);
  EXPECT_EQ(button.ItemIndex(), 2);
  source.reset();
  EXPECT_EQ(button.ParamSrc(), nullptr);
  Click(kLeft);
  EXPECT_EQ(button.ItemIndex(), 3);
}
