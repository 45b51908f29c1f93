// The editor window opened through the effect record, on the headless back end: the layout
// bound to the effect's parameters, the model selector, the program buttons, the information
// panel, and the model shown again after a chunk arrives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/GraphicKnob.h"
#include "tests/editor/OpenEditor.h"
#include "tests/support/EditorLayoutRows.h"

namespace {

using namespace EditorLayout;
using namespace kestrum::editor_layout;

class EditorWindowTest : public OpenEditorTest {
 protected:
  void SetUp() override {
    OpenEditorTest::SetUp();
    OpenEditor();
  }
  void Click(int32_t x, int32_t y) {
    Screen().MouseDown(TMouseButton::Left, {}, x, y);
    Screen().MouseUp(TMouseButton::Left, {}, x, y);
  }
  void Click(const TRow& button) { Click(CentreX(button), CentreY(button)); }
  float HostValue(const char* name) { return record->getParameter(record, Param(name).Index()); }
  int32_t ShownModel() {
    Screen().DeliverPosted();
    return window->ModelSelector().ItemIndex();
  }
};

TEST_F(EditorWindowTest, OpensLaidOutAndShowingEveryParameter) {
  EXPECT_EQ(Screen().Caption(), "Kestrum Ardentwerker VST");
  EXPECT_TRUE(Screen().Shown());
  EXPECT_EQ(window->Width(), 530);
  EXPECT_EQ(window->Height(), 340);
  int32_t knobs = 0;
  for (int32_t i = 0; i < kRowCount; ++i) {
    const TRow& row = kRows[i];
    TControl* control = window->Control(row.Name);
    ASSERT_NE(control, nullptr) << row.Name;
    EXPECT_EQ(control, window->Controls()[static_cast<size_t>(i)]) << "creation order: " << row.Name;
    EXPECT_EQ(control->Left(), row.Left) << row.Name;
    EXPECT_EQ(control->Top(), row.Top) << row.Name;
    if (row.Kind != TKind::Knob) continue;
    ++knobs;
    auto* knob = static_cast<TGraphicKnob*>(control);
    EXPECT_EQ(knob->Width(), row.Width) << "the frame size of its picture: " << row.Name;
    EXPECT_EQ(knob->Value(), Param(row.Param).CurValue()) << row.Name;
    EXPECT_EQ(knob->StepFast(), row.StepFast);
  }
  EXPECT_EQ(knobs, 18);
  EXPECT_FALSE(window->InfoPanel().Visible());

  // Automation reaches the knob.
  const int32_t changed = Param("EQ 3 Gain").MaxValue();
  record->setParameter(record, Param("EQ 3 Gain").Index(), 1.0f);
  EXPECT_EQ(static_cast<TGraphicKnob*>(window->Control("GraphicKnob7"))->Value(), changed);
}

TEST_F(EditorWindowTest, DraggingAKnobReportsEachChangeToTheHost) {
  TVSTParameter& drive = Param("Drive");
  drive.RequestValue(500000);
  host.clearCalls();
  const TRow& knob = RowOf(TKind::Knob, "Drive");
  const int32_t x = CentreX(knob), y = CentreY(knob);
  Screen().MouseDown(TMouseButton::Left, {}, x, y);
  Screen().MouseMove({}, x, y - 10);
  Screen().MouseMove({}, x, y);  // the system's move after the cursor was put back
  Screen().MouseUp(TMouseButton::Left, {}, x, y);
  EXPECT_EQ(drive.CurValue(), 510000);
  EXPECT_FLOAT_EQ(HostValue("Drive"), 0.51f);
  EXPECT_EQ(host.automation(nullptr).size(), 1u);
}

TEST_F(EditorWindowTest, ModelSelectorChoosesByNameAndFollowsLoadedChunks) {
  EXPECT_EQ(ShownModel(), 0);
  // The popup lists the names in order above the button: "Tube 2" is the eighth of nine rows.
  const TRow& selector = Row("ButtonModel");
  const int32_t x = CentreX(selector), tube2 = PopupTop() + 7 * kPopupRow + kPopupRow / 2;
  Screen().MouseDown(TMouseButton::Left, {}, x, CentreY(selector));
  TGraphicList* popup = window->ModelSelector().Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Top(), selector.Top - 189);
  EXPECT_EQ(popup->Height(), 189);
  EXPECT_FALSE(popup->Scrolling());
  Screen().MouseMove({}, x, tube2);
  Screen().MouseUp(TMouseButton::Left, {}, x, tube2);
  EXPECT_EQ(params->ModelIndex(), 8);
  EXPECT_EQ(window->ModelSelector().ItemIndex(), 8);

  // A program with another model, loaded by the host: the selector follows once the window's
  // thread handles the posted message.
  Dispatch(effSetProgram, 0, nullptr, 0.0f, 3);
  const int32_t model = params->ModelIndex();
  ASSERT_NE(model, 8);
  EXPECT_EQ(ShownModel(), model);
}

TEST_F(EditorWindowTest, ProgramButtonsCopyAndExchangeTheSettings) {
  TVSTParameter& gain = Param("Out Gain");
  const int32_t before = gain.CurValue();
  Click(Row("ButtonCpy"));
  gain.RequestValue(before + 100000);
  Click(Row("ButtonXchg"));  // the copy comes back
  EXPECT_EQ(gain.CurValue(), before);
  Click(Row("ButtonXchg"));  // and goes again
  EXPECT_EQ(gain.CurValue(), before + 100000);
  Click(Row("ButtonReset"));  // the program as it was stored
  EXPECT_EQ(gain.CurValue(), before);
}

TEST_F(EditorWindowTest, TheTopRightCornerShowsTheInformationPanelAndAPressHidesIt) {
  const TRow& corner = Row("GraphicImage2");
  Screen().MouseDown(TMouseButton::Right, {}, CentreX(corner), CentreY(corner));
  TGraphicImage& panel = window->InfoPanel();
  EXPECT_TRUE(panel.Visible());
  EXPECT_EQ(panel.Left(), 0);
  EXPECT_EQ(panel.Top(), 0);
  EXPECT_EQ(panel.Width(), 530);
  EXPECT_EQ(panel.Height(), 280);
  Click(100, 100);
  EXPECT_FALSE(panel.Visible());
}

TEST_F(EditorWindowTest, ChunksAfterCloseReachNoWindow) {
  void* data = nullptr;
  const VstIntPtr size = Dispatch(effGetChunk, 0, &data);
  ASSERT_GT(size, 0);
  std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  EXPECT_EQ(Dispatch(effEditClose), 0);
  window = nullptr;
  EXPECT_EQ(Dispatch(effSetChunk, 0, bank.data(), 0.0f, static_cast<VstIntPtr>(bank.size())), 1);
  // Opened again, and the effect closed with the window open.
  ASSERT_EQ(Dispatch(effEditOpen), 1);
  EXPECT_EQ(Dispatch(effClose), 1);
  record = nullptr;
}

}  // namespace
