// What the tests in real windows share: a message pump, real X input through xdotool (on the
// display Wine draws on; the events come back through the X server and Wine's X11 driver),
// screen captures, and pictures kept beside the test for a person to look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrum::window_test {

// Handles the messages that arrive during the given time.
void Pump(DWORD milliseconds);
// Runs xdotool with these arguments and waits until it has sent its input, calling pump
// meanwhile (the window must answer the input as it comes; by default the thread's messages
// are handled). A missing or stuck xdotool fails the calling test.
void RunXdotool(const std::string& arguments, const std::function<void()>& pump = nullptr);
// Screen pixels of a rectangle, as 0x00RRGGBB, row by row from the top.
std::vector<uint32_t> CaptureScreen(int32_t left, int32_t top, int32_t width, int32_t height);
void SaveBmp(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, const char* path);

}  // namespace kestrum::window_test
