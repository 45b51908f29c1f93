#include "tests/support/TestHost.h"

#include "frame/PluginEntry.h"

namespace {

TTestHost* Showing = nullptr;

void CaptureMessage(const std::string& text) {
  if (Showing) Showing->Messages.push_back(text);
}

}  // namespace

TTestHost::TTestHost() : FPreviousHandler(SetPluginMessageHandler(CaptureMessage)) {
  Showing = this;
  claimUnregisteredRecords();
}

TTestHost::~TTestHost() {
  SetPluginMessageHandler(FPreviousHandler);
  if (Showing == this) Showing = nullptr;
}

AEffect* VSTCALLBACK InProcessEntry(audioMasterCallback host) { return CreateEffectInstance(host); }
