// The editor window under a storm of threads, on the headless back end: an audio thread
// processing and automating every parameter each block, a second thread setting parameters, a
// third loading chunks and programs, while this thread plays the window's own: it delivers the
// posted messages, paints and drags knobs. Once the storm is over nothing may be lost: every
// knob shows its parameter's value, the selector the model in use, and the screen what a fresh
// paint of everything shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gui/GraphicKnob.h"
#include "tests/editor/OpenEditor.h"
#include "tests/gui/Pixels.h"
#include "tests/support/EditorLayoutRows.h"

namespace {

using namespace EditorLayout;
using namespace kestrum::editor_layout;
using Clock = std::chrono::steady_clock;

constexpr auto kStormTime = std::chrono::seconds(2);
constexpr VstInt32 kBlock = 512;
constexpr int32_t kProgramCount = 24;

class EditorStormTest : public OpenEditorTest {
 protected:
  void SetUp() override {
    OpenEditorTest::SetUp();
    Dispatch(effSetSampleRate, 0, nullptr, 44100.0f);
    Dispatch(effSetBlockSize, 0, nullptr, 0.0f, kBlock);
    Dispatch(effMainsChanged, 0, nullptr, 0.0f, 1);
    OpenEditor();
    for (int32_t i = 0; i < kRowCount; ++i)
      if (kRows[i].Kind == TKind::Knob) knobs.push_back(&kRows[i]);
  }

  std::vector<uint8_t> Chunk(VstInt32 kind) {
    void* data = nullptr;
    const VstIntPtr size = Dispatch(effGetChunk, kind, &data);
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  }

  // A drag of a few pixels up or down, with the move the system makes when the knob puts the
  // cursor back.
  void DragKnob(const TRow& knob, int32_t pixels) {
    const int32_t x = CentreX(knob), y = CentreY(knob);
    Screen().MouseDown(TMouseButton::Left, {}, x, y);
    Screen().MouseMove({}, x, y - pixels);
    Screen().MouseMove({}, x, y);
    Screen().MouseUp(TMouseButton::Left, {}, x, y);
  }
  void ChooseModel(int32_t row) {
    const TRow& selector = Row("ButtonModel");
    const int32_t x = CentreX(selector), y = PopupTop() + row * kPopupRow + kPopupRow / 2;
    Screen().MouseDown(TMouseButton::Left, {}, x, CentreY(selector));
    Screen().MouseMove({}, x, y);
    Screen().MouseUp(TMouseButton::Left, {}, x, y);
  }
  // What the window's thread does with its queue: the posted messages, then the paint.
  void HandleMessages() {
    Screen().DeliverPosted();
    window->Update();
  }

  std::vector<const TRow*> knobs;
};

TEST_F(EditorStormTest, EveryChangeFromEveryThreadEndsOnTheScreen) {
  // Programs with their own models, and the bank, as a host stores them.
  std::vector<std::vector<uint8_t>> programs;
  for (int32_t program = 0; program < kProgramCount; ++program) {
    Dispatch(effSetProgram, 0, nullptr, 0.0f, program);
    programs.push_back(Chunk(1));
  }
  const std::vector<uint8_t> bank = Chunk(0);
  ASSERT_FALSE(bank.empty());

  std::atomic<bool> stop{false};
  const VstInt32 count = record->numParams;
  std::thread audio([&] {
    std::vector<float> left(kBlock, 0.25f), right(kBlock, -0.25f), outLeft(kBlock), outRight(kBlock);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (int block = 0; !stop; ++block) {
      for (VstInt32 i = 0; i < count; ++i) record->setParameter(record, i, static_cast<float>((block + i) % 97) / 96);
      record->processReplacing(record, inputs, outputs, kBlock);
    }
  });
  std::thread automation([&] {
    for (int round = 0; !stop; ++round) {
      for (VstInt32 i = 0; i < count; ++i) record->setParameter(record, i, static_cast<float>((round * 7 + i) % 61) / 60);
      std::this_thread::yield();
    }
  });
  std::thread loader([&] {
    for (size_t load = 0; !stop; ++load) {
      const std::vector<uint8_t>& program = programs[load % programs.size()];
      if (load % 3 == 0)
        Dispatch(effSetProgram, 0, nullptr, 0.0f, static_cast<VstIntPtr>(load % kProgramCount));
      else if (load % 7 == 1)
        Dispatch(effSetChunk, 0, const_cast<uint8_t*>(bank.data()), 0.0f, static_cast<VstIntPtr>(bank.size()));
      else
        Dispatch(effSetChunk, 1, const_cast<uint8_t*>(program.data()), 0.0f, static_cast<VstIntPtr>(program.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  int32_t drags = 0;
  for (const Clock::time_point end = Clock::now() + kStormTime; Clock::now() < end; ++drags) {
    HandleMessages();
    DragKnob(*knobs[static_cast<size_t>(drags) % knobs.size()], drags % 2 ? 5 : -5);
    if (drags % 16 == 0) ChooseModel(drags / 16 % kModelCount);
  }
  stop = true;
  audio.join();
  automation.join();
  loader.join();
  HandleMessages();

  EXPECT_GT(drags, 10) << "the window's thread was starved";
  for (const TRow* row : knobs)
    EXPECT_EQ(static_cast<TGraphicKnob*>(window->Control(row->Name))->Value(), Param(row->Param).CurValue())
        << row->Param;
  EXPECT_EQ(window->ModelSelector().ItemIndex(), params->ModelIndex());
  // A redraw asked for and never painted would leave an old frame or readout on the screen.
  const std::vector<TPixel> shown = Snapshot(Screen().Screen());
  window->Canvas().AddDirtyRect({0, 0, kClientWidth, kClientHeight}, false);
  window->Update();
  EXPECT_TRUE(Snapshot(Screen().Screen()) == shown) << "part of the screen was left stale";
}

}  // namespace
