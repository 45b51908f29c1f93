// The editor opcodes: only the Windows build has an editor; elsewhere they must answer 0 safely.
#include "tests/support/Expectations.h"
#include "tests/support/ParentWindow.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

using EditorTest = PluginTest;

TEST_F(EditorTest, ReportsItsRectangle) {
  ERect* rect = nullptr;
  const VstIntPtr answer = dispatch(effEditGetRect, 0, 0, &rect);
#ifdef _WIN32
  ASSERT_EQ(answer, 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, kEditorRect.top);
  EXPECT_EQ(rect->left, kEditorRect.left);
  EXPECT_EQ(rect->bottom, kEditorRect.bottom);
  EXPECT_EQ(rect->right, kEditorRect.right);
#else
  EXPECT_EQ(answer, 0);
#endif
}

TEST_F(EditorTest, RectangleQueryWithoutAPointerAnswersZero) {
  EXPECT_EQ(dispatch(effEditGetRect, 0, 0, nullptr), 0);
}

TEST_F(EditorTest, OpensIdlesAndCloses) {
  ParentWindow parent;
  const VstIntPtr opened = dispatch(effEditOpen, 0, 0, parent.handle());
#ifdef _WIN32
  EXPECT_TRUE(opened == 0 || opened == 1) << "effEditOpen answered " << opened;
#else
  EXPECT_EQ(opened, 0);
#endif
  EXPECT_EQ(dispatch(effEditIdle), 0);
  EXPECT_EQ(dispatch(effEditClose), 0);
  EXPECT_EQ(dispatch(effEditIdle), 0) << "idle after close";
}

TEST_F(EditorTest, LeavesDrawingAndInputToTheWindow) {
  ERect area{0, 0, 340, 530};
  EXPECT_EQ(dispatch(effEditDraw, 0, 0, &area), 0);
  EXPECT_EQ(dispatch(effEditMouse, 10, 20), 0);
  EXPECT_EQ(dispatch(effEditKey, 0, 'a'), 0);
  EXPECT_EQ(dispatch(effEditTop), 0);
  EXPECT_EQ(dispatch(effEditSleep), 0);
}

}  // namespace
}  // namespace kestrum::suite
