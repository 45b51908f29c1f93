#include "tests/support/TestHost.h"

VstIntPtr TTestHost::VersionAnswer = 2400;
std::vector<THostCall> TTestHost::Calls;
std::vector<std::string> TTestHost::Messages;

namespace {
void CaptureMessage(const std::string& text) { TTestHost::Messages.push_back(text); }
}  // namespace

TTestHost::TTestHost() : FPreviousHandler(SetPluginMessageHandler(CaptureMessage)) {
  VersionAnswer = 2400;
  Calls.clear();
  Messages.clear();
}

TTestHost::~TTestHost() { SetPluginMessageHandler(FPreviousHandler); }

VstIntPtr VSTCALLBACK TTestHost::Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void*, float opt) {
  Calls.push_back({effect, opcode, index, value, opt});
  return opcode == audioMasterVersion ? VersionAnswer : 0;
}

std::vector<THostCall> TTestHost::AutomateCalls() {
  std::vector<THostCall> automations;
  for (const THostCall& call : Calls)
    if (call.opcode == audioMasterAutomate) automations.push_back(call);
  return automations;
}
