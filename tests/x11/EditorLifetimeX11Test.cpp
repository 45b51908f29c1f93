// The Linux editor's lifetime: hundreds of opens and closes in our host's X11 window while audio
// runs on another thread, eight editors at once, the library unloaded and loaded again with an
// editor each time; all through the .so's entry only. The plug-in keeps its counts of X objects
// to itself, so what stays behind is measured from outside: the X server's clients (its
// X-Resource extension) and windows, the process's open files and threads, its C heap in use and
// its resident memory. Lines starting "figure:" are measurements for a person to read.
//
//   run-on-xvfb.sh editor_lifetime_x11_tests KestrumArdentwerker.so   (ctest: editor_lifetime_x11)
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/EditorHostWindow.h"
#include "tests/support/Expectations.h"
#include "tests/support/PacedAudioThread.h"
#include "tests/support/PluginUnderTest.h"
#include "tests/x11/FontLibrariesResident.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XResproto.h>

namespace kestrum::suite {
namespace {

using host::EditorHostWindow;
using host::PluginInstance;
using Clock = std::chrono::steady_clock;

// Long enough for a new editor to be painted at least once.
constexpr int kPaintMs = 30;


int EntriesIn(const char* folder) {
  int count = 0;
  if (DIR* dir = opendir(folder)) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

// The X server's clients, through the X-Resource extension (libXRes is not on every desktop,
// so its one request is made here); -1 when the server has no such extension.
// (Xlib's request macros expect the connection to be called dpy.)
int XClients(Display* dpy) {
  int opcode = 0, firstEvent = 0, firstError = 0;
  if (!XQueryExtension(dpy, XRES_NAME, &opcode, &firstEvent, &firstError)) return -1;
  LockDisplay(dpy);
  xXResQueryClientsReq* request = nullptr;
  GetReq(XResQueryClients, request);
  request->reqType = static_cast<CARD8>(opcode);
  request->XResReqType = X_XResQueryClients;
  xXResQueryClientsReply reply{};
  int clients = -1;
  if (_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xFalse)) {
    clients = static_cast<int>(reply.num_clients);
    _XEatDataWords(dpy, reply.length);
  }
  UnlockDisplay(dpy);
  SyncHandle();
  return clients;
}

// Every window on the screen, the root's descendants at any depth.
int XWindowsUnder(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  int total = static_cast<int>(count);
  for (unsigned int i = 0; i < count; ++i) total += XWindowsUnder(display, children[i]);
  if (children) XFree(children);
  return total;
}

// What the process and the X server hold at one moment.
struct TLook {
  int Clients = 0, Windows = 0, Files = 0, Threads = 0;
  long long HeapBytes = 0, ResidentKiB = 0;

  static TLook Now(Display* probe) {
    TLook look;
    XSync(probe, False);
    look.Clients = XClients(probe);
    look.Windows = XWindowsUnder(probe, DefaultRootWindow(probe));
    look.Files = EntriesIn("/proc/self/fd");
    look.Threads = EntriesIn("/proc/self/task");
    look.HeapBytes = static_cast<long long>(mallinfo2().uordblks);
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;)
      if (word == "VmRSS:") status >> look.ResidentKiB;
    return look;
  }
  // What must come back exactly.
  bool operator==(const TLook& o) const {
    return Clients == o.Clients && Windows == o.Windows && Files == o.Files && Threads == o.Threads;
  }
};

std::ostream& operator<<(std::ostream& out, const TLook& l) {
  return out << "X clients " << l.Clients << ", windows " << l.Windows << ", open files " << l.Files << ", threads "
             << l.Threads << ", heap " << l.HeapBytes << " bytes, resident " << l.ResidentKiB << " KiB";
}

using TAudioThread = TPacedAudioThread;

class EditorLifetimeX11Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(FProbe, nullptr) << "no X display: run under tests/x11/run-on-xvfb.sh"; }
  void TearDown() override {
    if (FProbe) XCloseDisplay(FProbe);
  }

  // An instance made through the entry, set up and resumed as a host does before playing.
  std::unique_ptr<PluginInstance> PlayingInstance() {
    std::unique_ptr<PluginInstance> plugin = createInstance(FHost);
    if (!plugin) return plugin;
    plugin->open();
    TAudioThread::Resume(*plugin);
    return plugin;
  }

  // Opens the instance's editor again in a host window that stays, as hosts that keep their
  // frame do, and lets it paint.
  static void Reopen(EditorHostWindow& frame, PluginInstance& plugin) {
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, frame.Handle()), 1);
    frame.Pump(kPaintMs);
  }

  // The test's own connection. Under ThreadSanitizer, right after the 500 opens, the server
  // once refused a connection for a moment: a few tries, then the fixture says so.
  static Display* ConnectProbe() {
    Display* probe = XOpenDisplay(nullptr);
    for (int retry = 0; !probe && retry < 10; ++retry) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      probe = XOpenDisplay(nullptr);
      if (probe) std::printf("note: the X server took the probe's connection after %d retries\n", retry + 1);
    }
    return probe;
  }

  Display* FProbe = ConnectProbe();
  host::HostCallback FHost;
};

TEST_F(EditorLifetimeX11Test, FiveHundredOpensWithAudioRunningLeaveNothingBehind) {
  constexpr int kOpens = 500;
  // A leak of 1 KiB per open would show as 500 KiB; the heap is counted to the byte, with room
  // for a few lazily made tables only.
  constexpr long long kResidentToleranceKiB = 256, kHeapTolerance = 16 * 1024;
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  ASSERT_NE(plugin, nullptr);
  TAudioThread audio({plugin.get()});
  EditorHostWindow frame(*plugin);
  // The first editor loads the skin and the fonts, which stay with the library.
  for (int warmUp = 0; warmUp < 3; ++warmUp) Reopen(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  const TLook before = TLook::Now(FProbe);
  const Clock::time_point start = Clock::now();
  for (int open = 0; open < kOpens && !HasFatalFailure(); ++open) Reopen(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const TLook after = TLook::Now(FProbe);
  audio.Stop();

  std::printf("figure: %d editor opens with audio running took %.1f s, %.1f ms per open/close cycle "
              "(%d ms of it pumping for the paint; %lld audio blocks)\n",
              kOpens, seconds, 1000 * seconds / kOpens, kPaintMs, audio.Blocks());
  std::printf("figure: C heap in use after the warm-up %lld bytes, after %d opens %lld bytes (%+.1f bytes per open)\n",
              before.HeapBytes, kOpens, after.HeapBytes, static_cast<double>(after.HeapBytes - before.HeapBytes) / kOpens);
  std::printf("figure: resident memory after the warm-up %lld KiB, after %d opens %lld KiB (%+.2f KiB per open)\n",
              before.ResidentKiB, kOpens, after.ResidentKiB,
              static_cast<double>(after.ResidentKiB - before.ResidentKiB) / kOpens);
  EXPECT_EQ(after, before) << "before: " << before << "\nafter:  " << after;
  EXPECT_GT(audio.Blocks(), kOpens / 2) << "the audio thread kept running";
  EXPECT_TRUE(audio.OutputFinite());
  // Under the sanitizers freed memory is held back on purpose and the heap is theirs: memory is
  // judged by LeakSanitizer there.
  if (!kSanitized) {
    EXPECT_LT(after.HeapBytes - before.HeapBytes, kHeapTolerance);
    EXPECT_LT(after.ResidentKiB - before.ResidentKiB, kResidentToleranceKiB);
  }
}

TEST_F(EditorLifetimeX11Test, EightEditorsAtOnceWithAudioGoWithoutATrace) {
  std::vector<std::unique_ptr<PluginInstance>> plugins;
  std::vector<PluginInstance*> playing;
  for (int i = 0; i < 8; ++i) {
    plugins.push_back(PlayingInstance());
    ASSERT_NE(plugins.back(), nullptr);
    playing.push_back(plugins.back().get());
  }
  TAudioThread audio(playing);
  const TLook before = TLook::Now(FProbe);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<EditorHostWindow>> frames;
    for (PluginInstance* plugin : playing) frames.push_back(std::make_unique<EditorHostWindow>(*plugin));
    for (auto& frame : frames) frame->Pump(kPaintMs);
    // Each editor: its own connection, its own event thread, a window in the host's.
    const TLook open = TLook::Now(FProbe);
    EXPECT_EQ(open.Clients - before.Clients, 16) << "a connection of the host's and one of the editor's each";
    EXPECT_EQ(open.Threads - before.Threads, 8) << "one event thread each";
  }
  const TLook after = TLook::Now(FProbe);
  audio.Stop();
  EXPECT_EQ(after, before) << "before: " << before << "\nafter:  " << after;
  EXPECT_TRUE(audio.OutputFinite());
}

// The text engine's fonts and font configuration are the library's: each load of the .so makes
// them anew for its first editor, each unload must free them, or a host that scans plug-ins by
// loading and unloading them would grow with every scan.
TEST_F(EditorLifetimeX11Test, LibraryUnloadedAndLoadedAgainLeavesNothingBehind) {
  constexpr int kLoads = 10;
  // fontconfig's default configuration alone took 260 KB of heap a load; what may stay is the
  // little the system's libraries keep in statics that go unfreed with them.
  constexpr long long kResidentToleranceKiB = 512, kHeapTolerance = 32 * 1024;
  const auto openOnce = [this] {
    std::unique_ptr<PluginInstance> plugin = PlayingInstance();
    ASSERT_NE(plugin, nullptr);
    EditorHostWindow frame(*plugin);
    frame.Pump(kPaintMs);
  };
  // The first load after the others' tests: the system's libraries set up once for the process.
  openOnce();
  unloadLibrary();
  openOnce();
  unloadLibrary();
  const TLook before = TLook::Now(FProbe);
  for (int load = 0; load < kLoads && !HasFatalFailure(); ++load) {
    openOnce();
    unloadLibrary();
  }
  const TLook after = TLook::Now(FProbe);
  std::printf("figure: resident memory after %d loads with an editor each %lld KiB, after %d more %lld KiB "
              "(%+.1f KiB per load); C heap %+.1f bytes per load\n",
              2, before.ResidentKiB, kLoads, after.ResidentKiB,
              static_cast<double>(after.ResidentKiB - before.ResidentKiB) / kLoads,
              static_cast<double>(after.HeapBytes - before.HeapBytes) / kLoads);
  EXPECT_EQ(after, before) << "before: " << before << "\nafter:  " << after;
  if (!kSanitized) {
    EXPECT_LT(after.ResidentKiB - before.ResidentKiB, kResidentToleranceKiB);
    EXPECT_LT(after.HeapBytes - before.HeapBytes, kHeapTolerance);
  }
}

}  // namespace
}  // namespace kestrum::suite

int main(int argc, char** argv) {
  // Every thread's allocations in the one arena mallinfo2 counts.
  mallopt(M_ARENA_MAX, 1);
  if (!kestrum::suite::KeepFontLibrariesLoaded()) return 1;
  return kestrum::suite::runPluginSuite(argc, argv, "editor_lifetime_x11_tests");
}
