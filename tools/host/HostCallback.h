// The host's side of the conversation: the callback every effect gets through main. It answers
// audioMasterVersion, nothing else, and records every call it answers.
//
// The callback carries nothing but the effect record, so each HostCallback registers the records
// it owns in a process-wide registry (AEffect* -> HostCallback) and calls arriving for an effect
// are answered by its owner. The first call of all, audioMasterVersion from inside main, comes
// before the record is known (often with a null effect): while createEffect runs, such calls on
// that thread go to the HostCallback doing the creating. Calls for records nobody registered go
// to the HostCallback that claimed them (a test that makes effects through the entry itself), or
// get a default host's answers.
#pragma once

#include <functional>
#include <thread>
#include <vector>

#include "frame/DAEffect.h"
#include "host/PluginLibrary.h"

namespace kestrum::host {

// The VST version this host claims to implement.
constexpr VstIntPtr kDefaultHostVersion = 2400;

// One call of the effect to the host, as it came.
struct HostCall {
  const AEffect* effect;  // null for calls made before the record existed
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;  // audioMasterAutomate: the parameter's new value
  std::thread::id thread;  // the thread that made the call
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
  // Drops the record and the calls it made: a later record may come at the same address.
  void detach(AEffect* effect);
  // Answers the calls of records no HostCallback registered, until this one goes.
  void claimUnregisteredRecords();

  // Every call answered, oldest first.
  std::vector<HostCall> calls() const;
  // The audioMasterAutomate calls of the effect (null: of every effect), oldest first.
  std::vector<HostCall> automation(const AEffect* effect) const;
  // The same with the gestures around them (audioMasterBeginEdit, audioMasterEndEdit).
  std::vector<HostCall> gestures(const AEffect* effect) const;
  // Long runs forget what was recorded now and then.
  void clearCalls();

  // Runs after each audioMasterAutomate is recorded, outside the host's lock, so it may call
  // back into the plug-in as hosts that save state or update their views on a notice do.
  using AutomateReaction = std::function<void(AEffect* effect, VstInt32 index, float value)>;
  void setAutomateReaction(AutomateReaction reaction);

  // The function handed to plug-ins. Any thread may call it; it waits on the registry's lock.
  static audioMasterCallback callback();

 private:
  static VstIntPtr VSTCALLBACK dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                        void* ptr, float opt);
  // Called with the registry locked: who answers for the record.
  static HostCallback* ownerOf(const AEffect* effect);
  // The calls of the effect (null: of every effect) with one of these opcodes, oldest first.
  std::vector<HostCall> callsWith(const AEffect* effect, std::vector<VstInt32> opcodes) const;
  // Called with the registry locked.
  VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);

  VstIntPtr versionAnswer_;
  std::vector<HostCall> calls_;
  AutomateReaction automateReaction_;
};

}  // namespace kestrum::host
