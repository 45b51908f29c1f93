// The editor opcodes. Natively these suites run without a display, so an editor never opens
// here (tests/x11 opens it under Xvfb); the opcodes must still answer safely.
#include "tests/support/Expectations.h"
#include "tests/support/MessageBoxWatch.h"
#include "tests/support/ParentWindow.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

using EditorTest = PluginTest;

TEST_F(EditorTest, ReportsItsRectangle) {
  ERect* rect = nullptr;
  // effEditGetRect writes a pointer to the effect's rectangle into the ERect* whose address it is
  // given, and answers 1.
  ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  // Each side must match kEditorRect: 340 high and 530 wide, at the origin.
  EXPECT_EQ(rect->top, kEditorRect.top);
  EXPECT_EQ(rect->left, kEditorRect.left);
  EXPECT_EQ(rect->bottom, kEditorRect.bottom);
  EXPECT_EQ(rect->right, kEditorRect.right);
}

TEST_F(EditorTest, RectangleQueryWithoutAPointerAnswersZero) {
  // With no place to write the pointer, the query answers 0.
  EXPECT_EQ(dispatch(effEditGetRect, 0, 0, nullptr), 0);
}

TEST_F(EditorTest, OpensIdlesAndCloses) {
  ParentWindow parent;
  const VstIntPtr opened = dispatch(effEditOpen, 0, 0, parent.handle());
#ifdef _WIN32
  // On Windows the first open succeeds, and a second one is refused while the window is open.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dispatch(effEditOpen, 0, 0, parent.handle()), 0) << "one window at a time";
#else
  EXPECT_EQ(opened, 0) << "no parent window without a display";
#endif
  // Idle and close must answer 0 whether the open succeeded or not, and again once the editor is
  // closed.
  EXPECT_EQ(dispatch(effEditIdle), 0);
  EXPECT_EQ(dispatch(effEditClose), 0);
  EXPECT_EQ(dispatch(effEditIdle), 0) << "idle after close";
  EXPECT_EQ(dispatch(effEditClose), 0) << "closing twice";
}

#ifdef _WIN32
TEST_F(EditorTest, ANullOrDeadParentIsRefusedWithAMessage) {
  // Clears out message boxes left by earlier calls, so the count below sees only this test's
  // boxes.
  takeMessageBoxes();
  // The temporary ParentWindow is destroyed at the end of this statement, so the handle names a
  // window that no longer exists.
  void* const dead = ParentWindow().handle();
  for (void* parent : {static_cast<void*>(nullptr), dead}) {
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, parent), 0);
    EXPECT_EQ(dispatch(effEditClose), 0);
  }
  const std::vector<std::string> boxes = takeMessageBoxes();
  // Each refused open raises exactly one message box: two in all.
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& text : boxes)
    EXPECT_EQ(text, "Exception during \"dispatchEffectClass\": The editor needs a valid parent window. (14 0 0)");
  ParentWindow parent;
  // A refused open must not block later ones; a valid parent still works.
  EXPECT_EQ(dispatch(effEditOpen, 0, 0, parent.handle()), 1) << "a good parent afterwards";
  EXPECT_EQ(dispatch(effEditClose), 0);
}
#endif

TEST_F(EditorTest, LeavesDrawingAndInputToTheWindow) {
  ERect area{0, 0, 340, 530};
  // Drawing, mouse, key, top and sleep opcodes all answer 0.
  EXPECT_EQ(dispatch(effEditDraw, 0, 0, &area), 0);
  EXPECT_EQ(dispatch(effEditMouse, 10, 20), 0);
  EXPECT_EQ(dispatch(effEditKey, 0, 'a'), 0);
  EXPECT_EQ(dispatch(effEditTop), 0);
  EXPECT_EQ(dispatch(effEditSleep), 0);
}

}  // namespace
}  // namespace kestrum::suite
