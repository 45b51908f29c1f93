/*
 * Sends each message to the handler installed at run time, or to the system message box while none
 * is installed.
 */
#include "frame/MessageBox.h"

#include <atomic>

namespace {
std::atomic<TMessageHandler> InstalledHandler{nullptr};
}

void ShowPluginMessage(const std::string& text) {
  TMessageHandler handler = InstalledHandler.load();
  if (handler)
    handler(text);
  else
    SystemMessageBox(text);
}

TMessageHandler SetPluginMessageHandler(TMessageHandler handler) {
  return InstalledHandler.exchange(handler);
}
