// The editor's lifetime under hostile hosts, written once for every back end: hundreds of opens
// with audio running, eight editors at once, the effect closed under a held model list. Each
// back end's driver makes the instances (EditorLifetimeWin32.cpp: in-process, where the
// toolkit's counts of system objects can be read; EditorLifetimeX11.cpp: through the .so's entry,
// measured from outside the plug-in) and says what stays behind; its own cases are beside it.
// Lines starting "figure:" are measurements for a person to read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/EditorHostWindow.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "tests/support/PacedAudioThread.h"

namespace kestrum::suite {

using host::EditorHostWindow;
using host::PluginInstance;
using host::WindowPoint;

// What the process (and the system for it) holds at one moment.
struct TLeftBehind {
  // What must come back exactly, by name.
  std::vector<std::pair<std::string, long long>> Counts;
  // The C heap in use to the byte, and the process's memory (private or resident).
  long long HeapBytes = 0, MemoryKiB = 0;

  long long Count(const std::string& name) const;
  bool operator==(const TLeftBehind& other) const { return Counts == other.Counts; }
};
std::ostream& operator<<(std::ostream& out, const TLeftBehind& look);

class LifetimeDriver {
 public:
  virtual ~LifetimeDriver() = default;
  // Around every case.
  virtual void Before() {}
  virtual void After() {}
  virtual std::unique_ptr<host::HostCallback> NewHost() = 0;
  // An instance made through the plug-in's entry, not yet opened; null with a failure recorded.
  virtual std::unique_ptr<PluginInstance> NewInstance(host::HostCallback& host) = 0;
  virtual TLeftBehind Look() = 0;
  // Whether the heap and memory figures are judged (the sanitizers keep memory on purpose).
  virtual bool MemoryJudged() const { return true; }
  virtual void Place(EditorHostWindow& editor, WindowPoint frame) = 0;
  virtual void ReleaseLeftButton() = 0;
  // What the back end expects of its editors open at once, against the look before they opened.
  virtual void ExpectOpen(const TLeftBehind& /*before*/, const TLeftBehind& /*open*/, int /*editors*/) {}
};

// The linked back end's driver.
LifetimeDriver& Lifetime();

// Each instance's own Drive value, set last by the audio thread.
float FinalDrive(size_t instance);

class EditorLifetimeTest : public ::testing::Test {
 protected:
  // Long enough for a new editor to be painted at least once.
  static constexpr int kPaintMs = 30;

  void SetUp() override { Lifetime().Before(); }
  void TearDown() override { Lifetime().After(); }

  // An instance made through the entry, set up and resumed as a host does before playing.
  std::unique_ptr<PluginInstance> PlayingInstance();
  // Opens the instance's editor again in a host window that stays, as hosts that keep their
  // frame do, and lets it paint. (Under Wine without a window manager, destroying a frame waits
  // two seconds.)
  static void Reopen(EditorHostWindow& frame, PluginInstance& plugin);
  // Lets the frame's first editor paint, opens it again twice (the first loads the skin and the
  // fonts, which stay with the library) and closes it: the look from then on.
  static TLeftBehind WarmedUp(EditorHostWindow& frame, PluginInstance& plugin);

  std::unique_ptr<host::HostCallback> Host = Lifetime().NewHost();
};

// The audio thread ends by setting each instance's Drive to its own value.
class TAudioThread : public TPacedAudioThread {
 public:
  explicit TAudioThread(std::vector<PluginInstance*> plugins)
      : TPacedAudioThread(std::move(plugins),
                          [](size_t p, PluginInstance& plugin) { plugin.setParameter(0, FinalDrive(p)); }) {}
};

}  // namespace kestrum::suite
