// kestrum-host editor: a plug-in's editor in a window of our own, as a host shows it, optionally
// with audio playing, parameters automated, mouse input and a screenshot.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/EditorHostWindow.h"
#include "host/HostCallback.h"
#include "host/HostError.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/PngFile.h"
#include "host/RecordText.h"
#include "kestrum-host/Commands.h"
#include "kestrum-host/EffectSettings.h"
#include "kestrum-host/LiveAudio.h"

namespace kestrum::cli {
namespace {

using host::EditorHostWindow;
using host::WindowPoint;

// Time the editor gets to be created, shown and painted before input reaches it.
constexpr int kSettleMs = 300;
// One turn of the message loop; between turns the host forgets what it recorded, so a long
// session does not grow.
constexpr int kTurnMs = 100;
// Upper bound for --idle-hz; 0 turns idle calls off.
constexpr long long kHighestIdleHz = 1000;
// Upper bound for --after: one day, 86,400,000 milliseconds.
constexpr long long kLongestAfterMs = 24LL * 60 * 60 * 1000;
// A full sweep of every parameter under --automate: slow enough to watch a knob turn.
constexpr double kSweepSeconds = 10.0;

// Everything editor reads from its command line, checked before the plug-in is loaded, except the
// points, which only the opened window can check.
struct EditorOptions {
  EffectSettings effect;
  int idleHz = EditorHostWindow::kDefaultIdleHz;
  bool audio = false;
  bool automate = false;
  std::vector<WindowPoint> clicks;
  // At most one press; a repeated --press keeps the last value given.
  std::optional<WindowPoint> press;
  // Unset means the window runs until the user closes it.
  std::optional<long long> afterMs;
  std::string screenshotPath;
};

bool endsWith(const std::string& text, const std::string& ending) {
  // Guards the unsigned subtraction below, which would wrap around for a text shorter than the
  // ending.
  if (text.size() < ending.size()) {
    return false;
  }
  return sameWords(text.substr(text.size() - ending.size()), ending);
}

// "X,Y" in the editor's client coordinates: two whole numbers, not negative.
WindowPoint parsePoint(const std::string& option, const std::string& text) {
  // Splits at the first comma; e.g. '120,45' gives (120, 45), while '1,2,3' fails because '2,3'
  // holds a non-digit.
  const std::size_t comma = text.find(',');
  const auto wrong = [&] { return UsageError("--" + option + " takes X,Y in the editor's pixels, not '" + text + "'"); };
  if (comma == std::string::npos) {
    throw wrong();
  }
  const auto coordinate = [&](const std::string& part) {
    const std::string digits = trimmed(part);
    // At most five digits keeps std::stoi within int range; signs, empty parts and any other
    // character are refused.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
      throw wrong();
    }
    return std::stoi(digits);
  };
  return {coordinate(text.substr(0, comma)), coordinate(text.substr(comma + 1))};
}

std::string pointText(WindowPoint point) { return std::to_string(point.x) + "," + std::to_string(point.y); }

EditorOptions readEditorOptions(const ParsedArguments& args) {
  EditorOptions options;
  options.effect = readEffectSettings(args);
  options.idleHz = static_cast<int>(args.integerIn("idle-hz", EditorHostWindow::kDefaultIdleHz, 0, kHighestIdleHz));
  options.automate = args.has("automate");
  // --automate implies --audio, since the sweep runs from the audio thread.
  options.audio = args.has("audio") || options.automate;
  for (const std::string& click : args.values("click")) {
    options.clicks.push_back(parsePoint("click", click));
  }
  if (args.has("press")) {
    options.press = parsePoint("press", args.value("press"));
  }
  if (args.has("after")) {
    options.afterMs = args.integerIn("after", 0, 0, kLongestAfterMs);
  }
  // Read before the has() check so the path stays empty when --screenshot is absent; runEditor
  // skips the capture on an empty path.
  options.screenshotPath = args.value("screenshot");
  if (args.has("screenshot")) {
    // Without --after the window runs until the user closes it, leaving no moment to capture.
    if (!options.afterMs) {
      throw UsageError("--screenshot needs --after MS: how long after opening to capture the editor");
    }
    if (!endsWith(options.screenshotPath, ".png")) {
      throw UsageError("--screenshot writes a PNG file: give a name ending in .png, not '" +
                       options.screenshotPath + "'");
    }
  }
  return options;
}

// Every point must land on the editor, which only its opened window measures.
void checkPoints(const EditorOptions& options, const EditorHostWindow& window) {
  // Kept with their option names so the error says which option gave the bad point.
  std::vector<std::pair<std::string, WindowPoint>> points;
  for (const WindowPoint& click : options.clicks) {
    points.emplace_back("click", click);
  }
  if (options.press) {
    points.emplace_back("press", *options.press);
  }
  for (const auto& [option, point] : points) {
    if (!window.Contains(point)) {
      throw UsageError("--" + option + " " + pointText(point) + " lies outside the editor's " +
                       std::to_string(window.Width()) + " x " + std::to_string(window.Height()) + " pixels");
    }
  }
}

// Runs the window for this long (none: until the user closes it); answers whether it is still open.
bool runWindow(EditorHostWindow& window, host::HostCallback& host, std::optional<long long> milliseconds) {
  // With no duration the end time goes unused and every turn lasts kTurnMs until Pump reports the
  // window closed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds.value_or(0));
  for (;;) {
    int turn = kTurnMs;
    if (milliseconds) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        return true;
      }
      // The last turn is cut to the time left; e.g. 250 ms runs as turns of 100, 100 and 50.
      turn = static_cast<int>(std::min<long long>(left, kTurnMs));
    }
    if (!window.Pump(turn)) {
      return false;
    }
    // Cleared each turn so the calls the host records do not pile up over a long session.
    host.clearCalls();
  }
}

int runEditor(const ParsedArguments& args, std::ostream& out, std::ostream&) {
  const EditorOptions options = readEditorOptions(args);

  // minOperands and maxOperands are both 1, so exactly one operand is present.
  const host::PluginLibrary library(args.operands().front());
  host::HostCallback host;
  host::PluginInstance plugin(library, host);
  out << labelledLine("Plug-in", library.path() + " (entry '" + library.entryName() + "')");
  // Settings are applied after open and before the editor window is created, so the editor first
  // appears with them.
  plugin.open();
  applyEffectSettings(plugin, options.effect, out);

  EditorHostWindow window(plugin, options.idleHz, std::filesystem::path(library.path()).stem().string());
  out << labelledLine("Editor", "'" + window.Title() + "', " + std::to_string(window.Width()) + " x " +
                                    std::to_string(window.Height()) + " pixels, idle calls " +
                                    (options.idleHz > 0 ? "at " + std::to_string(options.idleHz) + " Hz" : "off"));
  out.flush();
  // Points can only be checked now, since the editor's size is known once its window is open.
  checkPoints(options, window);

  // Declared after the window, so the audio stops before the editor closes, errors included.
  std::optional<LiveAudio> audio;
  if (options.audio) {
    LivePlan plan;
    plan.sweepSeconds = options.automate ? kSweepSeconds : 0.0;
    audio.emplace(plugin, plan);
    out << labelledLine("Audio", "the demo at " + std::to_string(static_cast<int>(plan.sampleRate)) +
                                     " Hz in blocks of " + std::to_string(plan.blockSize) +
                                     (options.automate ? ", every parameter swept" : ""));
  }

  // Gives the editor kSettleMs to be created and paint before any input; open tracks whether the
  // user has closed the window, and each later step stops once it is false.
  bool open = window.Pump(kSettleMs);
  for (const WindowPoint& click : options.clicks) {
    if (!open) {
      break;
    }
    window.Click(click);
    out << labelledLine("Clicked", pointText(click));
    // A zero-length pump after each input lets the editor handle it before the next one and
    // notices a close.
    open = window.Pump(0);
  }
  if (open && options.press) {
    window.Press(*options.press);
    out << labelledLine("Pressed", pointText(*options.press));
    open = window.Pump(0);
  }
  out.flush();
  // The --after time counts from here, after the input.
  open = open && runWindow(window, host, options.afterMs);

  if (!options.screenshotPath.empty()) {
    if (!open) {
      throw host::HostError("the editor was closed before the screenshot was due");
    }
    host::WritePng(options.screenshotPath, window.Width(), window.Height(), window.CaptureClient());
    out << labelledLine("Captured", options.screenshotPath + " (PNG, " + std::to_string(window.Width()) + " x " +
                                        std::to_string(window.Height()) + ")");
  }
  if (audio) {
    audio->stop();
  }
  window.Close();
  // open can be true here only when afterMs was set, because runWindow without a duration returns
  // only once the window is closed.
  out << labelledLine("Closed", open ? "after " + std::to_string(*options.afterMs) + " ms" : "by the user");
  return kExitOk;
}

}  // namespace

Command editorCommand() {
  Command command;
  command.name = "editor";
  command.summary = "Open a plug-in's editor in a window, with audio, input and screenshots on request.";
  command.operands = "<plugin>";
  command.description =
      "Loads the plug-in, opens one effect, applies the settings (program, preset, model,\n"
      "parameters, as render does) and opens the editor in a window whose inside is the\n"
      "size the editor asks for (effEditGetRect, effEditOpen). The window runs until it is\n"
      "closed, or for --after milliseconds; then effEditClose and effClose. effEditIdle is\n"
      "called 30 times a second unless --idle-hz says otherwise (0: never).\n"
      "\n" +
      effectSettingsHelp() +
      "\n"
      "--audio plays the built-in demo through the effect on a thread of its own, in blocks\n"
      "of 512 frames at 44100 Hz paced like a sound card; --automate also sweeps every\n"
      "parameter up and down from that thread, so the editor's controls move.\n"
      "\n"
      "--click X,Y and --press X,Y are real mouse input at a point of the editor (pixels\n"
      "from its top-left corner), sent once the editor has painted: a click presses and\n"
      "releases the left button, a press leaves it held. Clicks come in their order, the\n"
      "press after them. --screenshot FILE.png captures the editor as the screen shows it\n"
      "--after milliseconds after the input and writes it as a PNG.\n"
      "\n"
      "The native build opens the editor in an X11 window on $DISPLAY; the win32 build in a\n"
      "Windows window (under Wine: scripts/wine-run --x11 for a display of its own).\n";
  // The shared effect options come first in the list, ahead of the editor's own.
  command.options = effectSettingsOptions();
  command.options.insert(
      command.options.end(),
      {
          {"idle-hz", 0, "N", "call effEditIdle N times a second (default 30; 0: never)"},
          {"audio", 0, "", "play the demo through the effect while the editor is open"},
          {"automate", 0, "", "with --audio, sweep every parameter slowly from the audio thread"},
          {"click", 0, "X,Y", "click the left button at a point of the editor (repeatable)"},
          {"press", 0, "X,Y", "press the left button there and hold it, after the clicks"},
          {"after", 0, "MS", "close the editor this many milliseconds after the input"},
          {"screenshot", 0, "FILE.png", "capture the editor just before closing (needs --after)"},
      });
  command.minOperands = 1;
  command.maxOperands = 1;
  command.run = runEditor;
  return command;
}

}  // namespace kestrum::cli
