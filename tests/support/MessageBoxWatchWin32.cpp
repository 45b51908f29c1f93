/*
 * Watches from one detached thread, started once and never stopped, that polls every top-level
 * window every 10 ms and closes each visible box of the plug-in's, keeping its text under a mutex
 * that takeMessageBoxes also takes.
 */
#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tests/support/MessageBoxWatch.h"

namespace kestrum::suite {
namespace {

constexpr char kCaption[] = "Kestrum Ardentwerker";
constexpr int kTextControlId = 0xFFFF;  // the message's static text in a system message box

std::mutex& watchMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& closedTexts() {
  static std::vector<std::string> texts;
  return texts;
}

BOOL CALLBACK closeIfOurs(HWND window, LPARAM) {
  char className[16] = {}, title[64] = {};
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, title, sizeof title);
  // Only a visible system dialog (class #32770) with the plug-in's caption passes; any other
  // window, another program's box included, is left alone.
  if (std::string(className) != "#32770" || std::string(title) != kCaption || !IsWindowVisible(window)) return TRUE;
  char text[1024] = {};
  GetDlgItemTextA(window, kTextControlId, text, sizeof text);
  {
    std::lock_guard<std::mutex> lock(watchMutex());
    closedTexts().push_back(text);
  }
  // Closed as its OK button would close it; the box's owner thread ends its modal loop.
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  // Hidden at once so the next poll, possibly before the posted command is handled, does not
  // record the same box twice.
  ShowWindow(window, SW_HIDE);
  return TRUE;
}

}  // namespace

void watchMessageBoxes() {
  static std::once_flag started;
  std::call_once(started, [] {
    std::thread([] {
      for (;;) {
        EnumWindows(closeIfOurs, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }).detach();
  });
}

std::vector<std::string> takeMessageBoxes() {
  std::lock_guard<std::mutex> lock(watchMutex());
  return std::move(closedTexts());
}

}  // namespace kestrum::suite
