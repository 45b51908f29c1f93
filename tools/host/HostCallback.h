// The host's side of the conversation: the callback every effect gets through main.
//
// The callback carries nothing but the effect record, so each HostCallback registers the records
// it owns in a process-wide registry (AEffect* -> HostCallback) and calls arriving for an effect
// are answered by its owner. The first call of all, audioMasterVersion from inside main, comes
// before the record is known (often with a null effect): while createEffect runs, such calls on
// that thread go to the HostCallback doing the creating.
#pragma once

#include <map>
#include <vector>

#include "frame/DAEffect.h"
#include "host/PluginLibrary.h"

namespace kestrum::host {

// The VST version this host claims to implement.
constexpr VstIntPtr kDefaultHostVersion = 2400;

struct AutomationEvent {
  VstInt32 index;
  float value;
};

class HostCallback {
 public:
  explicit HostCallback(VstIntPtr versionAnswer = kDefaultHostVersion);
  // Forgets every effect still registered to it (it does not close them).
  ~HostCallback();
  HostCallback(const HostCallback&) = delete;
  HostCallback& operator=(const HostCallback&) = delete;

  // What audioMasterVersion answers; zero plays a host too old for version 2 plug-ins.
  void setVersionAnswer(VstIntPtr answer);
  VstIntPtr versionAnswer() const;

  // Calls the entry with this host's callback and registers the record it answers, if any.
  AEffect* createEffect(PluginEntryProc entry);
  // Registers a record by hand (createEffect registers its own); detach also drops its automation.
  void attach(AEffect* effect);
  void detach(AEffect* effect);

  // Every audioMasterAutomate the effect sent, oldest first.
  std::vector<AutomationEvent> automation(const AEffect* effect) const;
  void clearAutomation(const AEffect* effect);

  // The function handed to plug-ins.
  static audioMasterCallback callback();

 private:
  static VstIntPtr VSTCALLBACK dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                        void* ptr, float opt);
  // Called with the registry locked.
  VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  VstIntPtr versionAnswer_;
  std::map<const AEffect*, std::vector<AutomationEvent>> automation_;
};

}  // namespace kestrum::host
