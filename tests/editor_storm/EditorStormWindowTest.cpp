// The editor open under a storm, as the plug-in meets it in a busy project: the audio thread
// processes and automates every parameter at every block, a second thread sets parameters, a
// third loads chunks and programs, and the user drags knobs with a real mouse, for a minute
// (KESTRUM_STORM_SECONDS sets another length). Afterwards the window must show exactly what a
// freshly opened editor shows for the same state: no update was lost on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/EditorHostWindow.h"
#include "host/PngFile.h"
#include "tests/support/PluginUnderTest.h"
#include "tests/support/EditorLayoutRows.h"
#include "tests/win32/WindowTestSupport.h"

namespace kestrum::suite {
namespace {

using host::EditorHostWindow;
using host::WindowPoint;

constexpr VstInt32 kBlock = 512;
constexpr double kRate = 44100.0;

// The knobs' centres in the editor's client area, in the layout's order.
std::vector<WindowPoint> KnobCentres() {
  std::vector<WindowPoint> centres;
  for (int i = 0; i < EditorLayout::kRowCount; ++i) {
    const EditorLayout::TRow& row = EditorLayout::kRows[i];
    if (row.Kind == EditorLayout::TKind::Knob) centres.push_back({editor_layout::CentreX(row), editor_layout::CentreY(row)});
  }
  return centres;
}

double StormSeconds() {
  const char* text = std::getenv("KESTRUM_STORM_SECONDS");
  const double seconds = text ? std::atof(text) : 60.0;
  return seconds > 0 ? seconds : 60.0;
}

class EditorStormWindowTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (HasFatalFailure()) return;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    dispatch(effSetBlockSize, 0, kBlock);
    dispatch(effMainsChanged, 0, 1);
  }
  void TearDown() override {
    dispatch(effMainsChanged, 0, 0);
    PluginTest::TearDown();
  }
  std::vector<std::uint32_t> Settled(EditorHostWindow& window) {
    window.Pump(400);
    return window.CaptureClient();
  }
  static void Save(const std::vector<std::uint32_t>& pixels, const char* path) {
    host::WritePng(path, EditorLayout::kClientWidth, EditorLayout::kClientHeight, pixels);
  }
};

TEST_F(EditorStormWindowTest, EveryUpdateReachesTheWindowThroughAStorm) {
  std::vector<std::vector<std::uint8_t>> chunks;
  for (VstInt32 program : {2, 7, 15}) {
    plugin().setProgram(program);
    chunks.push_back(plugin().chunk(host::ChunkKind::Program));
  }
  auto window = std::make_unique<EditorHostWindow>(plugin());
  const double seconds = StormSeconds();
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0}, writes{0}, loads{0};
  const VstInt32 params = record().numParams;

  std::thread audio([&] {
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f), sample(-0.5f, 0.5f);
    const auto period = std::chrono::microseconds(static_cast<long>(kBlock / kRate * 1e6));
    auto due = std::chrono::steady_clock::now();
    while (!stop) {
      for (VstInt32 i = 0; i < kBlock; ++i) inL[i] = inR[i] = sample(random);
      for (VstInt32 p = 0; p < params; ++p) record().setParameter(&record(), p, value(random));
      record().processReplacing(&record(), inputs, outputs, kBlock);
      ++blocks;
      due += period;
      std::this_thread::sleep_until(due);
    }
  });
  std::thread writer([&] {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::uniform_int_distribution<VstInt32> index(0, params - 1);
    while (!stop) {
      record().setParameter(&record(), index(random), value(random));
      ++writes;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread loader([&] {
    std::mt19937 random(3);
    std::uniform_int_distribution<VstInt32> program(0, 23);
    std::uniform_int_distribution<size_t> chunk(0, chunks.size() - 1);
    while (!stop) {
      if (random() % 2)
        plugin().setProgram(program(random));
      else
        plugin().setChunk(host::ChunkKind::Program, chunks[chunk(random)]);
      ++loads;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });

  // The user: drags on knobs with a real mouse, the window's thread pumping between moves.
  const WindowPoint origin = window->ClientOrigin();
  std::mt19937 random(4);
  const std::vector<WindowPoint> knobCentres = KnobCentres();
  std::uniform_int_distribution<size_t> knob(0, knobCentres.size() - 1);
  std::uniform_int_distribution<int> step(-12, 12);
  long drags = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (std::chrono::steady_clock::now() < end) {
    const WindowPoint at = knobCentres[knob(random)];
    const std::string place = std::to_string(origin.x + at.x) + " " + std::to_string(origin.y + at.y);
    window_test::RunXdotool("mousemove " + place + " mousedown 1");
    window->Pump(30);
    for (int move = 0; move < 3; ++move) {
      const std::string moved = std::to_string(origin.x + at.x) + " " + std::to_string(origin.y + at.y + step(random));
      window_test::RunXdotool("mousemove " + moved);
      window->Pump(30);
    }
    window_test::RunXdotool("mouseup 1");
    window->Pump(60);
    ++drags;
  }
  stop = true;
  audio.join();
  writer.join();
  loader.join();
  std::printf("figure: storm of %.0f s: %ld blocks automating %d parameters each, %ld writes, %ld loads, %ld drags\n",
              seconds, blocks.load(), params, writes.load(), loads.load(), drags);

  // What the storm left on screen against a fresh editor's view of the same state.
  const std::vector<std::uint32_t> afterStorm = Settled(*window);
  window.reset();
  auto fresh = std::make_unique<EditorHostWindow>(plugin());
  const std::vector<std::uint32_t> freshView = Settled(*fresh);
  int wrong = 0;
  for (size_t i = 0; i < afterStorm.size(); ++i) wrong += afterStorm[i] != freshView[i];
  if (wrong != 0) {
    Save(afterStorm, "editor-storm-after.png");
    Save(freshView, "editor-storm-fresh.png");
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from a fresh editor's (see editor-storm-*.png)";
}

}  // namespace
}  // namespace kestrum::suite

int main(int argc, char** argv) { return kestrum::suite::runPluginSuite(argc, argv, "editor_storm_tests"); }
