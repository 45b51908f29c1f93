// The editor object: size, open, close and teardown against a fake editor window.
#include <gtest/gtest.h>

#include "common/PluginError.h"
#include "effect/EffParams.h"
#include "frame/VSTWrapper.h"
#include "tests/support/TestHost.h"

namespace {

// Shared record of what the fake window and the processor's events did; the placement fields stay
// -1 until PlaceAndShow succeeds, and the two fail flags make the next open throw at placement or
// at creation.
struct TFormLog {
  int created = 0;
  int destroyed = 0;
  int closedEvents = 0;
  int invalidated = 0;
  int idled = 0;
  int left = -1, top = -1, width = -1, height = -1;
  bool failPlacing = false;
  bool failCreating = false;
};

class TFakeForm : public TEditorForm {
 public:
  // Counts creation here and destruction in the destructor, so a test can check that each window
  // is released exactly once.
  explicit TFakeForm(TFormLog& log) : FLog(log) { ++FLog.created; }
  ~TFakeForm() override { ++FLog.destroyed; }
  void PlaceAndShow(int left, int top, int width, int height) override {
    // Throws before recording the rectangle, so a failed placement leaves the -1 values in place.
    if (FLog.failPlacing) throw std::runtime_error("no parent");
    FLog.left = left, FLog.top = top, FLog.width = width, FLog.height = height;
  }
  void Invalidate() override { ++FLog.invalidated; }
  void Idle() override { ++FLog.idled; }

 private:
  TFormLog& FLog;
};

class EditorHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<TVSTDataModule> dataModule = std::make_unique<TEffParameters>();
    TVSTEffect* processor = dataModule->EffectProcessor();
    processor->HasEditor = true;
    // The window factory the effect calls on effEditOpen; a throw here is what the
    // creation-failure test expects the dispatcher to report.
    processor->OnCreateEditor = [this](TSysWindow) -> std::unique_ptr<TEditorForm> {
      if (log.failCreating) throw EPluginError("skin missing");
      return std::make_unique<TFakeForm>(log);
    };
    processor->OnEditorClosed = [this](void*) { ++log.closedEvents; };
    // effClose is what destroys this object, so a test that closes it itself clears record to keep
    // TearDown from dispatching into it again.
    effect = new TVSTEffectBase(TTestHost::Callback, dataModule);
    record = effect->getAeffect();
  }
  void TearDown() override {
    if (record) Dispatch(effClose);
  }
  VstIntPtr Dispatch(VstInt32 opcode, void* ptr = nullptr) {
    return record->dispatcher(record, opcode, 0, 0, ptr, 0.0f);
  }

  TTestHost host;
  TFormLog log;
  TVSTEffectBase* effect = nullptr;
  AEffect* record = nullptr;
  int parent = 0;
};

}  // namespace

TEST_F(EditorHandOffTest, RectangleIsTheEditorSize) {
  EXPECT_EQ(record->flags, 0x39);
  ERect* rect = nullptr;
  // The rectangle comes back through ptr as a pointer to a pointer; the 530 by 340 size at the
  // origin is the same one the open test sees passed to PlaceAndShow.
  EXPECT_EQ(Dispatch(effEditGetRect, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 340);
  EXPECT_EQ(rect->right, 530);
}

TEST_F(EditorHandOffTest, OpenCloseOpenGivesAFreshWindowEachTime) {
  EXPECT_EQ(Dispatch(effEditOpen, &parent), 1);
  EXPECT_EQ(log.width, 530);
  EXPECT_EQ(log.height, 340);
  EXPECT_EQ(log.left, 0);
  EXPECT_EQ(log.top, 0);
  EXPECT_EQ(Dispatch(effEditOpen, &parent), 0);  // already open: no second window
  EXPECT_EQ(log.created, 1);

  EXPECT_EQ(Dispatch(effEditClose), 0);
  EXPECT_EQ(log.closedEvents, 1);
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(Dispatch(effEditClose), 0);  // nothing open: nothing happens
  EXPECT_EQ(log.closedEvents, 1);

  EXPECT_EQ(Dispatch(effEditOpen, &parent), 1);
  EXPECT_EQ(log.created, 2);
  // With no update posted, idle only gives the window its turn; postUpdate makes the next idle
  // also invalidate the window once.
  EXPECT_EQ(Dispatch(effEditIdle), 0);
  effect->getEditor()->postUpdate();
  Dispatch(effEditIdle);
  EXPECT_EQ(log.invalidated, 1);
  EXPECT_EQ(log.idled, 2) << "each idle call is the window's turn";
}

TEST_F(EditorHandOffTest, ClosingTheEffectReleasesAnOpenWindowSilently) {
  ASSERT_EQ(Dispatch(effEditOpen, &parent), 1);
  EXPECT_EQ(Dispatch(effClose), 1);
  record = nullptr;
  EXPECT_EQ(log.destroyed, 1);
  // Closing the effect destroys the open window but, unlike effEditClose, fires no OnEditorClosed.
  EXPECT_EQ(log.closedEvents, 0);
}

TEST_F(EditorHandOffTest, AWindowThatCannotBeShownIsDroppedQuietly) {
  log.failPlacing = true;
  // A placing failure answers 0, destroys the new window and sends the host no message, and the
  // next open works again.
  EXPECT_EQ(Dispatch(effEditOpen, &parent), 0);
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_TRUE(host.Messages.empty());
  log.failPlacing = false;
  EXPECT_EQ(Dispatch(effEditOpen, &parent), 1);
}

TEST_F(EditorHandOffTest, AFailureToCreateTheWindowIsShownByTheDispatcher) {
  log.failCreating = true;
  EXPECT_EQ(Dispatch(effEditOpen, &parent), 0);
  ASSERT_EQ(host.Messages.size(), 1u);
  // The parenthesised numbers are the opcode, index and value of the failing dispatcher call, as
  // in the entry-guard test.
  EXPECT_EQ(host.Messages[0], "Exception during \"dispatchEffectClass\": skin missing (14 0 0)");
  EXPECT_FALSE(static_cast<TVSTEditorBase*>(effect->getEditor())->IsOpen());
}
