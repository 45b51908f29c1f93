// The host of the in-process tests: the host library's recording callback, answering the records
// the tests make through the entry themselves, with message-box texts captured instead of shown.
// TestHost.cpp defines the plug-in's message box (frame/MessageBox.h) for every program that
// links it, in place of the system's: texts go to the living host, or to standard error while
// none lives, never to a modal box.
#pragma once

#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/HostCallback.h"

using THostCall = kestrum::host::HostCall;

class TTestHost : public kestrum::host::HostCallback {
 public:
  // Claims every record made without createEffect while it lives.
  TTestHost();
  ~TTestHost();

  // What the tests hand the entry and the effect classes.
  inline static const audioMasterCallback Callback = kestrum::host::HostCallback::callback();

  // The texts the plug-in showed while this host lived, oldest first.
  std::vector<std::string> Messages;

 private:
  TTestHost* FPrevious;
};

// The plug-in's main, linked into the test: an entry for host::PluginInstance.
AEffect* VSTCALLBACK InProcessEntry(audioMasterCallback host);
