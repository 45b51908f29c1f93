// A recording host for in-process tests: answers audioMasterVersion, records every call, and
// captures message-box texts instead of showing them.
#pragma once

#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "frame/MessageBox.h"

struct THostCall {
  AEffect* effect;
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
};

class TTestHost {
 public:
  TTestHost();
  ~TTestHost();

  static VstIntPtr VSTCALLBACK Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                        void* ptr, float opt);
  // Answer to audioMasterVersion; 0 plays a host that refuses.
  static VstIntPtr VersionAnswer;
  static std::vector<THostCall> Calls;
  static std::vector<std::string> Messages;

  static std::vector<THostCall> AutomateCalls();

 private:
  TMessageHandler FPreviousHandler;
};
