// The editor's lifetime cases every back end runs (EditorLifetime.h).
#include "tests/editor_scenarios/EditorLifetime.h"

#include <chrono>
#include <cstdio>

#include "frame/DAEffectX.h"
#include "host/PngFile.h"
#include "tests/support/EditorLayoutRows.h"
#include "tests/support/Expectations.h"

namespace kestrum::suite {

using Clock = std::chrono::steady_clock;

// A linear search by name; an unknown name records a nonfatal failure and gives 0, so differences
// of counts still compute.
long long TLeftBehind::Count(const std::string& name) const {
  for (const auto& [counted, count] : Counts)
    if (counted == name) return count;
  ADD_FAILURE() << "nothing counted as " << name;
  return 0;
}

std::ostream& operator<<(std::ostream& out, const TLeftBehind& look) {
  // It prints, for example, "windows 3, threads 2, heap 1024 bytes, memory 800 KiB".
  for (const auto& [name, count] : look.Counts) out << name << " " << count << ", ";
  return out << "heap " << look.HeapBytes << " bytes, memory " << look.MemoryKiB << " KiB";
}

// Instance 0 gets 0.05, 3 gets 0.38 and 7 gets 0.82. Each instance's value differs, so each
// editor's Drive should look different.
float FinalDrive(size_t instance) { return 0.05f + 0.11f * static_cast<float>(instance); }

std::unique_ptr<PluginInstance> EditorLifetimeTest::PlayingInstance() {
  std::unique_ptr<PluginInstance> plugin = Lifetime().NewInstance(*Host);
  // A null instance is passed back unopened; the callers assert on it.
  if (!plugin) return plugin;
  plugin->open();
  TPacedAudioThread::Resume(*plugin);
  return plugin;
}

void EditorLifetimeTest::Reopen(EditorHostWindow& frame, PluginInstance& plugin) {
  EXPECT_EQ(plugin.dispatch(effEditClose), 0);
  // The editor opens again in the same host window, and effEditOpen must answer 1 for the case to
  // go on.
  ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, frame.Handle()), 1);
  frame.Pump(kPaintMs);
}

TLeftBehind EditorLifetimeTest::WarmedUp(EditorHostWindow& frame, PluginInstance& plugin) {
  frame.Pump(kPaintMs);
  // The first of these reopens loads what stays with the library, so the look returned below
  // already includes it.
  for (int warmUp = 0; warmUp < 2; ++warmUp) Reopen(frame, plugin);
  EXPECT_EQ(plugin.dispatch(effEditClose), 0);
  return Lifetime().Look();
}

namespace {

namespace layout = editor_layout;

TEST_F(EditorLifetimeTest, FiveHundredOpensWithAudioRunningLeaveNothingBehind) {
  constexpr int kOpens = 500;
  // A leak of 1 KiB per open would show as 500 KiB; the heap is counted to the byte, with room
  // for a few lazily made tables only.
  constexpr long long kMemoryToleranceKiB = 256, kHeapTolerance = 16 * 1024;
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  ASSERT_NE(plugin, nullptr);
  TAudioThread audio({plugin.get()});
  EditorHostWindow frame(*plugin);
  const TLeftBehind before = WarmedUp(frame, *plugin);
  const Clock::time_point start = Clock::now();
  // The loop stops early on a fatal failure, because a failed ASSERT in Reopen only leaves Reopen.
  for (int open = 0; open < kOpens && !HasFatalFailure(); ++open) Reopen(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const TLeftBehind after = Lifetime().Look();
  audio.Stop();

  std::printf("figure: %d editor opens with audio running took %.1f s, %.1f ms per open/close cycle "
              "(%d ms of it pumping for the paint; %lld audio blocks)\n",
              kOpens, seconds, 1000 * seconds / kOpens, kPaintMs, audio.Blocks());
  std::printf("figure: C heap in use after the warm-up %lld bytes, after %d opens %lld bytes (%+.1f bytes per open)\n",
              before.HeapBytes, kOpens, after.HeapBytes, static_cast<double>(after.HeapBytes - before.HeapBytes) / kOpens);
  std::printf("figure: memory after the warm-up %lld KiB, after %d opens %lld KiB (%+.2f KiB per open)\n",
              before.MemoryKiB, kOpens, after.MemoryKiB, static_cast<double>(after.MemoryKiB - before.MemoryKiB) / kOpens);
  // operator== compares only Counts, so heap and memory are judged by the tolerances below, and
  // only where the driver says memory is judged.
  EXPECT_EQ(after, before) << "before: " << before << "\nafter:  " << after;
  // With 500 opens, more than 250 audio blocks shows the audio thread kept going the whole time.
  EXPECT_GT(audio.Blocks(), kOpens / 2) << "the audio thread kept running";
  EXPECT_TRUE(audio.OutputFinite());
  if (Lifetime().MemoryJudged()) {
    EXPECT_LT(after.HeapBytes - before.HeapBytes, kHeapTolerance);
    EXPECT_LT(after.MemoryKiB - before.MemoryKiB, kMemoryToleranceKiB);
  }
}

// Drive's knob and readout as the screen shows them, with the editor in front of all others.
std::vector<std::uint32_t> DriveOnScreen(EditorHostWindow& editor) {
  // The knob row gives the left edge and the width, and the readout row gives the bottom edge: the
  // area spans from the knob's top to the readout's bottom, one knob wide.
  const layout::TRow& knob = layout::RowOf(layout::TKind::Knob, "Drive");
  const layout::TRow& readout = layout::RowOf(layout::TKind::ValueText, "Drive");
  // The editor is moved to the origin and raised, and the 300 ms pump lets it repaint in front
  // before the capture.
  Lifetime().Place(editor, {0, 0});
  editor.Pump(300);
  const std::vector<std::uint32_t> client = editor.CaptureClient();
  std::vector<std::uint32_t> area;
  for (int y = knob.Top; y < readout.Top + readout.Height; ++y) {
    // The capture is row-major with Width pixels per row, so row y of the area starts at y × Width
    // + knob.Left.
    const auto row = client.begin() + y * editor.Width() + knob.Left;
    area.insert(area.end(), row, row + knob.Width);
  }
  return area;
}

TEST_F(EditorLifetimeTest, EightEditorsAtOnceWithAudioShowTheirOwnInstanceAndGoWithoutATrace) {
  constexpr int kEditors = 8, kRounds = 3;
  std::vector<std::unique_ptr<PluginInstance>> plugins;
  std::vector<PluginInstance*> played;
  for (int i = 0; i < kEditors; ++i) {
    plugins.push_back(PlayingInstance());
    ASSERT_NE(plugins.back(), nullptr);
    played.push_back(plugins.back().get());
  }
  {
    EditorHostWindow frame(*plugins[0]);
    // The warm-up uses instance 0 in a frame of its own that is destroyed at the block's end, so
    // the baseline below holds no host window.
    WarmedUp(frame, *plugins[0]);
  }
  const TLeftBehind before = Lifetime().Look();
  std::vector<std::unique_ptr<EditorHostWindow>> editors;
  for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
    for (int i = 0; i < kEditors; ++i) {
      // Round 0 makes the host windows, which open the editors, and fans them out in 40×30 steps;
      // later rounds open the editors again in the same windows.
      if (round == 0) {
        editors.push_back(std::make_unique<EditorHostWindow>(*plugins[i]));
        Lifetime().Place(*editors.back(), {40 * i, 30 * i});
      } else {
        ASSERT_EQ(plugins[i]->dispatch(effEditOpen, 0, 0, editors[i]->Handle()), 1);
      }
    }
    TAudioThread audio(played);
    // For 700 ms every editor is pumped 5 ms in turn while audio runs through all eight instances.
    for (const Clock::time_point end = Clock::now() + std::chrono::milliseconds(700); Clock::now() < end;)
      for (auto& editor : editors) editor->Pump(5);
    audio.Stop();
    std::printf("figure: %lld blocks through each of %d instances while their editors were open\n", audio.Blocks(),
                kEditors);
    EXPECT_TRUE(audio.OutputFinite());
    Lifetime().ExpectOpen(before, Lifetime().Look(), kEditors);

    std::vector<std::uint32_t> previous;
    for (int i = 0; round == 0 && i < kEditors; ++i) {
      // When the audio thread stopped, its last act set each instance's Drive to FinalDrive(i), so
      // the value read here comes from that.
      EXPECT_NEAR(plugins[i]->parameter(kDrive), FinalDrive(i), 1e-6f);
      const std::vector<std::uint32_t> live = DriveOnScreen(*editors[i]);
      // live is the editor that was open while audio changed Drive, and expected is a fresh editor
      // of the same instance. If they differ, the live editor missed the last change or shows
      // another instance's value.
      Reopen(*editors[i], *plugins[i]);
      const std::vector<std::uint32_t> expected = DriveOnScreen(*editors[i]);
      // Each instance has its own value: alike pictures would mean the capture shows no knob.
      EXPECT_TRUE(expected != previous) << "editors " << i - 1 << " and " << i << " look alike";
      previous = expected;
      if (live != expected) {
        const std::string name = "editor_lifetime_drive_" + std::to_string(i) + ".png";
        host::WritePng(name, layout::RowOf(layout::TKind::Knob, "Drive").Width,
                       static_cast<int>(live.size()) / layout::RowOf(layout::TKind::Knob, "Drive").Width, live);
        ADD_FAILURE() << "editor " << i << " shows another Drive than a fresh editor of its instance (kept in " << name
                      << ")";
      }
    }
    for (int i = 0; i < kEditors; ++i) EXPECT_EQ(plugins[i]->dispatch(effEditClose), 0);
  }
  // The editors are already closed, so destroying the host windows here leaves only what the
  // windows themselves held.
  editors.clear();
  const TLeftBehind after = Lifetime().Look();
  EXPECT_EQ(after, before) << "before: " << before << "\nafter:  " << after;
}

TEST_F(EditorLifetimeTest, EffectClosedUnderAHeldModelListLeavesNothingBehind) {
  const layout::TRow& selector = layout::Row("ButtonModel");
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  ASSERT_NE(plugin, nullptr);
  EditorHostWindow editor(*plugin);
  Lifetime().Place(editor, {0, 0});
  const TLeftBehind baseline = WarmedUp(editor, *plugin);
  Reopen(editor, *plugin);
  // Pressed inside the selector, its list opens above it while the button is held.
  editor.Press({layout::CentreX(selector), layout::CentreY(selector)});
  editor.Pump(100);
  const std::vector<std::uint32_t> screen = editor.CaptureClient();
  // A list row is sampled at its vertical centre, 2 px in from the selector's left edge, and
  // counts as shown when that pixel is 0xC0C0C0.
  const auto silver = [&](int row) {
    const int y = layout::PopupTop() + row * layout::kPopupRow + layout::kPopupRow / 2;
    return screen[static_cast<std::size_t>(y * editor.Width() + selector.Left + 2)] == 0xC0C0C0;
  };
  // The list counts as open only when both its first and its last model rows are silver.
  const bool listOpen = silver(0) && silver(EditorLayout::kModelCount - 1);
  if (listOpen) {
    // The effect is closed only while the list is held open, so the close happens under the held
    // popup.
    EXPECT_EQ(plugin->close(), 1);
  }
  // The button comes up after the close, so the release reaches an editor whose effect is already
  // closed.
  Lifetime().ReleaseLeftButton();
  editor.Pump(100);
  // This assertion comes after the release, so a failure here never leaves the button pressed for
  // the cases that follow.
  ASSERT_TRUE(listOpen) << "the press did not open the model list: " << Lifetime().Look();
  // The comparison is made while the host window still exists, against the look taken after the
  // warm-up closed the editor.
  EXPECT_EQ(Lifetime().Look(), baseline) << "baseline: " << baseline;
}

}  // namespace
}  // namespace kestrum::suite
