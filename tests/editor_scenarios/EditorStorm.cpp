// The editor open under a storm, as the plug-in meets it in a busy project, on every back end:
// the audio thread processes and automates every parameter at every block, a second thread sets
// parameters, a third loads chunks and programs, and the user drags knobs and picks models with
// a real mouse, for a minute (KESTRUM_STORM_SECONDS sets another length). Afterwards the window
// must show exactly what a freshly opened editor shows for the same state: no update was lost on
// the way. Its own ctests (editor_storm, editor_storm_x11) run it; the scenarios' leave it out.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tests/editor_scenarios/EditorScenarios.h"

namespace kestrum::suite {
namespace {

constexpr VstInt32 kBlock = 512;
constexpr double kRate = 44100.0;

double StormSeconds() {
  const char* text = std::getenv("KESTRUM_STORM_SECONDS");
  const double seconds = text ? std::atof(text) : 60.0;
  return seconds > 0 ? seconds : 60.0;
}

using EditorStorm = EditorScenarioTest;

TEST_F(EditorStorm, EveryUpdateReachesTheWindow) {
  std::vector<std::vector<std::uint8_t>> chunks;
  for (VstInt32 program : {2, 7, 15}) {
    plugin().setProgram(program);
    chunks.push_back(plugin().chunk(host::ChunkKind::Program));
  }
  dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  dispatch(effSetBlockSize, 0, kBlock);
  dispatch(effMainsChanged, 0, 1);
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

  // The user: drags on knobs, and now and then a model from the list, with a real mouse, the
  // window's thread pumping between moves.
  std::vector<WindowPoint> knobs;
  for (VstInt32 i = 0; i < kParameterCount; ++i) knobs.push_back(CentreOf(KnobOf(i)));
  const WindowPoint selector = CentreOf(AreaOf(editor_layout::Row("ButtonModel")));
  std::mt19937 random(4);
  std::uniform_int_distribution<size_t> knob(0, knobs.size() - 1);
  std::uniform_int_distribution<int> step(-12, 12), model(0, kModelCount - 1);
  const auto input = [&](const std::string& actions, int ms) {
    Driver().Xdotool(*editor_, actions);
    editor_->Pump(ms);
  };
  long drags = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (std::chrono::steady_clock::now() < end && !HasFatalFailure()) {
    const WindowPoint at = knobs[knob(random)];
    input(MoveTo(at) + "mousedown 1", 30);
    for (int move = 0; move < 3; ++move) input(MoveTo({at.x, at.y + step(random)}), 30);
    input("mouseup 1", 60);
    if (++drags % 16 == 0) {
      const int row = editor_layout::PopupTop() + model(random) * editor_layout::kPopupRow + editor_layout::kPopupRow / 2;
      input(MoveTo(selector) + "mousedown 1", 30);
      input(MoveTo({selector.x, row}) + "mouseup 1", 60);
    }
  }
  stop = true;
  audio.join();
  writer.join();
  loader.join();
  std::printf("figure: storm of %.0f s: %ld blocks automating %d parameters each, %ld writes, %ld loads, %ld drags\n",
              seconds, blocks.load(), params, writes.load(), loads.load(), drags);

  // The loads' reports came from the loader's thread; every gesture of the user's ended.
  ExpectGesturesBalanced();
  host_.clearCalls();
  // What the storm left on screen against a fresh editor's view of the same state.
  ExpectAFreshEditorShowsTheSame("the storm");
  dispatch(effMainsChanged, 0, 0);
}

}  // namespace
}  // namespace kestrum::suite
