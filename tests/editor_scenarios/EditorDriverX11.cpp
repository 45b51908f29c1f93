// The X11 driver of the editor's scenarios (EditorDriverX11.h) and the suite's main.
//
//   run-on-xvfb.sh editor_x11_tests KestrumArdentwerker.so     (ctest: editor_x11)
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>

#include "tests/x11/FontLibrariesResident.h"
#include "tests/editor_scenarios/EditorDriverX11.h"

// After Xlib (EditorDriverX11.h).
#include <X11/extensions/Xfixes.h>

// posix_spawnp is handed this process's environment, so xdotool connects to the same display
// (DISPLAY) as the probe connection that XOpenDisplay(nullptr) opened.
extern char** environ;

namespace kestrum::suite {
namespace {

int gHostErrors = 0;
// Returning here instead of reaching the default handler keeps the host running; After reads the
// count once the case is done.
int CountHostError(Display*, XErrorEvent*) {
  ++gHostErrors;
  return 0;
}

}  // namespace

EditorDriverX11::EditorDriverX11() : display_(XOpenDisplay(nullptr)) {}

EditorDriverX11::~EditorDriverX11() {
  if (display_) XCloseDisplay(display_);
}

void EditorDriverX11::Before() {
  ASSERT_NE(display_, nullptr) << "no X display: run under tests/x11/run-on-xvfb.sh";
  // A function-local static, so the handler is installed once for the process, on the first case;
  // each later Before only resets the count.
  static const XErrorHandler installed = XSetErrorHandler(&CountHostError);
  (void)installed;
  gHostErrors = 0;
}

void EditorDriverX11::After() {
  if (!display_) return;
  // XSync makes the server answer every request sent on this connection so far, so errors they
  // raise are counted before the check.
  XSync(display_, False);
  EXPECT_EQ(gHostErrors, 0) << "X errors reached the host's handler";
}

void EditorDriverX11::Place(EditorHostWindow& editor, WindowPoint frame) {
  XMoveWindow(display_, Id(editor), frame.x, frame.y);
  // Synced so the move has reached the server before the caller pumps or captures.
  XSync(display_, False);
}

void EditorDriverX11::Xdotool(EditorHostWindow& editor, const std::string& actions) {
  // The actions are split on whitespace with no quoting: "mousemove 10 20 click 1" becomes the
  // words xdotool, mousemove, 10, 20, click, 1.
  std::vector<std::string> words{"xdotool"};
  std::istringstream split(actions);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<char*> argv;
  // The argv pointers point into words, which stays alive until the function returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0)
      << "cannot start xdotool (run scripts/setup)";
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The wait is polled rather than blocking, and the editor is pumped 10 ms each turn so the host
  // handles the events xdotool causes while it runs; after 20 seconds the ASSERT ends the
  // function.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "xdotool " << actions << " did not finish";
    editor.Pump(10);
  }
  // Death by a signal also fails here, because WIFEXITED is false then.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << actions << " failed";
}

bool EditorDriverX11::CursorHidden() const {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  // When no image comes back, the cursor counts as shown.
  if (!image) return false;
  bool hidden = true;
  // The cursor is hidden only if every pixel's alpha, the top byte of its ARGB value, is zero; a
  // 0×0 image therefore counts as hidden.
  for (int i = 0; i < image->width * image->height; ++i) hidden = hidden && (image->pixels[i] >> 24) == 0;
  XFree(image);
  return hidden;
}

WindowPoint EditorDriverX11::Pointer() const {
  Window root, child;
  int x = 0, y = 0, wx, wy;
  unsigned int mask;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

Window EditorDriverX11::EditorOf(const EditorHostWindow& editor) const {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display_, Id(editor), &root, &parent, &children, &count);
  // Any other number of children gives 0, whether the editor has not attached yet or more windows
  // were added.
  const Window window = count == 1 ? children[0] : 0;
  if (children) XFree(children);
  return window;
}

EditorDriverX11& DriverX11() {
  // Made with new and never deleted, so the probe connection stays open until the process exits.
  static EditorDriverX11& driver = *new EditorDriverX11;
  return driver;
}

EditorDriver& Driver() { return DriverX11(); }

}  // namespace kestrum::suite

int main(int argc, char** argv) {
  // If the font libraries cannot be kept loaded, it exits with 1 before any case runs.
  if (!kestrum::suite::KeepFontLibrariesLoaded()) return 1;
  return kestrum::suite::runPluginSuite(argc, argv, "editor_x11_tests");
}
