// Faults a host or the system can cause around the open editor: a window the system refuses to
// place, and a full message queue refusing a message.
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

// Automation from another thread only leaves a mark, which the window's heartbeat picks up: a
// full queue cannot keep it from the screen, as no message is posted for it. A loaded chunk's
// model, whose message the queue refuses, reaches the selector on a later frame.
TEST_F(OpenEditorTest, RefusedPostsAreMadeGoodOnALaterFrame) {
  OpenEditor();
  Screen().DeliverPosted();
  window->Update();  // nothing left waiting for paint: the next redraw asks afresh
  Screen().TakeInvalidated();
  Screen().RefusePosts(1);
  std::thread automation([this] { record->setParameter(record, Param("Drive").Index(), 0.9f); });
  automation.join();
  EXPECT_EQ(Screen().DeliverPosted(), 0) << "automation posted a message";
  EXPECT_EQ(Screen().RefusedPostsLeft(), 1);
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
