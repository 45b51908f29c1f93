/*
 * Sends the plug-in's message texts to the newest living TTestHost, else to standard error; hosts
 * nest, each remembering the one before it and restoring it when it ends.
 */
#include "tests/support/TestHost.h"

#include <cstdio>

#include "frame/MessageBox.h"
#include "frame/PluginEntry.h"

namespace {

TTestHost* Showing = nullptr;

}  // namespace

void ShowPluginMessage(const std::string& text) {
  if (Showing) {
    Showing->Messages.push_back(text);
  } else {
    std::fprintf(stderr, "Kestrum Ardentwerker: %s\n", text.c_str());
    std::fflush(stderr);
  }
}

TTestHost::TTestHost() : FPrevious(Showing) {
  Showing = this;
  claimUnregisteredRecords();
}

TTestHost::~TTestHost() {
  if (Showing == this) Showing = FPrevious;
}

AEffect* VSTCALLBACK InProcessEntry(audioMasterCallback host) { return CreateEffectInstance(host); }
