#include <windows.h>

#include "frame/MessageBox.h"

namespace {
const char* const kCaption = "Kestrum Ardentwerker";
}

void ShowPluginMessage(const std::string& text) {
  // No owner window: the box belongs to no host window and is centred on the screen.
  MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
}
