// Faults a host or the system can cause around the open editor: a window the system refuses to
// place, and a full message queue refusing the wake-up that other threads' redraws wait for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/editor/OpenEditor.h"

namespace {

using namespace std::chrono_literals;

// A window that cannot be placed is gone when the open fails: everything that would tell the
// editor about new settings (programs, chunks, the compare buttons) must not reach it, and a
// later open works as the first would. Under AddressSanitizer any use of the freed window fails.
TEST_F(OpenEditorTest, AFailedOpenLeavesNoWindowBehind) {
  TFormHeadless::RefusedPlacements = 1;
  EXPECT_EQ(Dispatch(effEditOpen), 0);
  EXPECT_EQ(TFormHeadless::RefusedPlacements.load(), 0);
  EXPECT_TRUE(host.Messages.empty());

  Dispatch(effSetProgram, 0, nullptr, 0.0f, 7);
  void* chunk = nullptr;
  const VstIntPtr size = Dispatch(effGetChunk, 1, &chunk);
  const std::vector<uint8_t> program(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
  EXPECT_EQ(Dispatch(effSetChunk, 1, const_cast<uint8_t*>(program.data()), 0.0f, size), 1);
  TVSTParameterHost& paramHost = *params->ParamHost();
  paramHost.OnCopy();
  paramHost.OnExchange();
  paramHost.OnReset();

  OpenEditor();
  Dispatch(effSetProgram, 0, nullptr, 0.0f, 7);
  Screen().DeliverPosted();
  EXPECT_EQ(window->ModelSelector().ItemIndex(), params->ModelIndex());
  EXPECT_EQ(Dispatch(effEditClose), 0);
}

// Automation from another thread only leaves a mark; the wake-up that brings it to the screen
// may be refused by a full queue, and must then be posted again on a later frame. So must a
// loaded chunk's model reach the selector when its message is refused.
TEST_F(OpenEditorTest, RefusedPostsAreMadeGoodOnALaterFrame) {
  OpenEditor();
  Screen().DeliverPosted();
  window->Update();  // nothing left waiting for paint: the next redraw asks afresh
  Screen().TakeInvalidated();
  Screen().RefusePosts(1);
  std::thread automation([this] { record->setParameter(record, Param("Drive").Index(), 0.9f); });
  automation.join();

  int32_t delivered = 0;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (delivered == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    delivered = Screen().DeliverPosted();
  }
  EXPECT_EQ(Screen().RefusedPostsLeft(), 0) << "the queue never refused a post";
  EXPECT_GT(delivered, 0) << "no wake-up came after the refused one";
  EXPECT_FALSE(Screen().TakeInvalidated().empty()) << "the knob was not redrawn";

  Screen().RefusePosts(1);
  Dispatch(effSetProgram, 0, nullptr, 0.0f, 7);  // another model
  ASSERT_NE(params->ModelIndex(), window->ModelSelector().ItemIndex());
  for (const auto end = std::chrono::steady_clock::now() + 2s;
       window->ModelSelector().ItemIndex() != params->ModelIndex() && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(5ms);
    Screen().DeliverPosted();
  }
  EXPECT_EQ(Screen().RefusedPostsLeft(), 0);
  EXPECT_EQ(window->ModelSelector().ItemIndex(), params->ModelIndex()) << "the selector missed the model";
}

}  // namespace
