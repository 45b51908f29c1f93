// The Linux editor's lifetime (EditorLifetime.h), and its own case: the library unloaded and
// loaded again with an editor each time; all through the .so's entry only. The plug-in keeps its
// counts of X objects to itself, so what stays behind is measured from outside: the X server's
// clients (its X-Resource extension) and windows, the process's open files and threads, its C
// heap in use and its resident memory.
//
//   run-on-xvfb.sh editor_lifetime_x11_tests KestrumArdentwerker.so   (ctest: editor_lifetime_x11)
#include <dirent.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>

#include "tests/editor_scenarios/EditorLifetime.h"
#include "tests/support/PluginUnderTest.h"
#include "tests/x11/FontLibrariesResident.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XResproto.h>
#include <X11/extensions/XTest.h>

namespace kestrum::suite {
namespace {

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

// The test's own connection to the X server, as another client on the desktop.
class LifetimeDriverX11 final : public LifetimeDriver {
 public:
  LifetimeDriverX11() : FProbe(XOpenDisplay(nullptr)) {}
  void Before() override { ASSERT_NE(FProbe, nullptr) << "no X display: run under tests/x11/run-on-xvfb.sh"; }
  std::unique_ptr<host::HostCallback> NewHost() override { return std::make_unique<host::HostCallback>(); }
  std::unique_ptr<PluginInstance> NewInstance(host::HostCallback& host) override { return createInstance(host); }
  TLeftBehind Look() override {
    TLeftBehind look;
    XSync(FProbe, False);
    look.Counts = {{"X clients", XClients(FProbe)},
                   {"windows", XWindowsUnder(FProbe, DefaultRootWindow(FProbe))},
                   {"open files", EntriesIn("/proc/self/fd")},
                   {"threads", EntriesIn("/proc/self/task")}};
    const struct mallinfo2 heap = mallinfo2();
    look.HeapBytes = static_cast<long long>(heap.uordblks + heap.hblkhd);
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;)
      if (word == "VmRSS:") status >> look.MemoryKiB;
    return look;
  }
  // Under the sanitizers freed memory is held back on purpose and the heap is theirs: memory is
  // judged by LeakSanitizer there.
  bool MemoryJudged() const override { return !kSanitized; }
  void Place(EditorHostWindow& editor, WindowPoint frame) override {
    const Window window = static_cast<Window>(reinterpret_cast<uintptr_t>(editor.Handle()));
    XMoveWindow(FProbe, window, frame.x, frame.y);
    XRaiseWindow(FProbe, window);
    XSync(FProbe, False);
  }
  void ReleaseLeftButton() override {
    XTestFakeButtonEvent(FProbe, Button1, False, CurrentTime);
    XSync(FProbe, False);
  }
  // Each editor: its own connection, its own event thread, a window in the host's.
  void ExpectOpen(const TLeftBehind& before, const TLeftBehind& open, int editors) override {
    EXPECT_EQ(open.Count("X clients") - before.Count("X clients"), 2 * editors)
        << "a connection of the host's and one of the editor's each";
    EXPECT_EQ(open.Count("threads") - before.Count("threads"), editors) << "one event thread each";
  }

 private:
  Display* FProbe;
};

// The text engine's fonts and font configuration are the library's: each load of the .so makes
// them anew for its first editor, each unload must free them, or a host that scans plug-ins by
// loading and unloading them would grow with every scan.
TEST_F(EditorLifetimeTest, LibraryUnloadedAndLoadedAgainLeavesNothingBehind) {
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
  // The first loads: the system's libraries set up once for the process, and the loader's own
  // tables grow for a few loads more (by some KiB a load, then hardly at all).
  constexpr int kWarmUps = 6;
  for (int warmUp = 0; warmUp < kWarmUps; ++warmUp) {
    openOnce();
    unloadLibrary();
  }
  const TLeftBehind before = Lifetime().Look();
  for (int load = 0; load < kLoads && !HasFatalFailure(); ++load) {
    openOnce();
    unloadLibrary();
  }
  const TLeftBehind after = Lifetime().Look();
  std::printf("figure: resident memory after %d loads with an editor each %lld KiB, after %d more %lld KiB "
              "(%+.1f KiB per load); C heap %+.1f bytes per load\n",
              kWarmUps, before.MemoryKiB, kLoads, after.MemoryKiB,
              static_cast<double>(after.MemoryKiB - before.MemoryKiB) / kLoads,
              static_cast<double>(after.HeapBytes - before.HeapBytes) / kLoads);
  EXPECT_EQ(after, before) << "before: " << before << "\nafter:  " << after;
  if (Lifetime().MemoryJudged()) {
    EXPECT_LT(after.MemoryKiB - before.MemoryKiB, kResidentToleranceKiB);
    EXPECT_LT(after.HeapBytes - before.HeapBytes, kHeapTolerance);
  }
}

}  // namespace

LifetimeDriver& Lifetime() {
  static LifetimeDriverX11 driver;
  return driver;
}

}  // namespace kestrum::suite

int main(int argc, char** argv) {
  // Every thread's allocations in the one arena mallinfo2 counts, and fixed thresholds for
  // mapping and trimming, so what the process holds does not follow what earlier cases freed.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  if (!kestrum::suite::KeepFontLibrariesLoaded()) return 1;
  return kestrum::suite::runPluginSuite(argc, argv, "editor_lifetime_x11_tests");
}
