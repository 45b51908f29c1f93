// The message box routine: shows an error text to the user and returns when it is closed.
//
// Windows: a modal box with one OK button and no icon, centred on the screen. Linux: standard
// error. Tests install their own handler so that nothing ever blocks on a modal box.
#pragma once

#include <string>

using TMessageHandler = void (*)(const std::string& text);

// Shows the text through the installed handler (the system's box unless a test replaced it).
void ShowPluginMessage(const std::string& text);

// Installs a handler and answers the previous one; nullptr restores the system's box.
TMessageHandler SetPluginMessageHandler(TMessageHandler handler);

// The platform's own box (MessageBoxWin32.cpp / MessageBoxPosix.cpp).
void SystemMessageBox(const std::string& text);
