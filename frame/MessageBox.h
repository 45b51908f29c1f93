// The message box routine: shows an error text to the user and returns when it is closed.
//
// Windows: a modal box with one OK button and no icon, centred on the screen
// (MessageBoxWin32.cpp). Linux: standard error (MessageBoxPosix.cpp). Programs that must never
// block on a box link their own in its place: the in-process tests' host keeps the texts
// (tests/support/TestHost.cpp), the fuzz targets drop them.
#pragma once

#include <string>

void ShowPluginMessage(const std::string& text);
