/*
 * Routes every plug-in's callback to the HostCallback that owns its effect record, and keeps each
 * owner's log of the calls it answered. createEffect marks the creating host in a thread-local
 * while the entry runs, then registers the returned record. dispatch finds the owner under the
 * single process-wide mutex, records the call and answers it, and runs any automate reaction only
 * after that lock is released. A record with no registered owner falls back to this thread's
 * creating host, then to the claiming host, and otherwise gets a default host's answers.
 */
#include "host/HostCallback.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/StackAlign.h"
#include "frame/DAEffectX.h"

// A plug-in built by another compiler may call back with the stack aligned to 4 bytes only,
// hence the realigning entry below.

namespace kestrum::host {
namespace {

// One lock guards the registry and every HostCallback's recorded state, so a call can never
// reach a HostCallback that another thread is destroying.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<const AEffect*, HostCallback*>& registry() {
  static std::map<const AEffect*, HostCallback*> owners;
  return owners;
}

// The HostCallback whose createEffect is running on this thread.
thread_local HostCallback* creatingHost = nullptr;

// The HostCallback answering records nobody registered.
HostCallback* claimingHost = nullptr;

}  // namespace

HostCallback::HostCallback(VstIntPtr versionAnswer) : versionAnswer_(versionAnswer) {}

// Walks the whole map because one HostCallback may own several records; erase hands back the next
// iterator, so the loop stays valid while removing.
HostCallback::~HostCallback() {
  std::lock_guard<std::mutex> lock(registryMutex());
  auto& owners = registry();
  for (auto it = owners.begin(); it != owners.end();) {
    it = it->second == this ? owners.erase(it) : std::next(it);
  }
  if (claimingHost == this) {
    claimingHost = nullptr;
  }
}

void HostCallback::setVersionAnswer(VstIntPtr answer) {
  std::lock_guard<std::mutex> lock(registryMutex());
  versionAnswer_ = answer;
}

VstIntPtr HostCallback::versionAnswer() const {
  std::lock_guard<std::mutex> lock(registryMutex());
  return versionAnswer_;
}

AEffect* HostCallback::createEffect(PluginEntryProc entry) {
  // Restores the previous creator on exit, even when the entry throws, so nested createEffect
  // calls on one thread each see their own host.
  struct CreationScope {
    HostCallback* previous;
    explicit CreationScope(HostCallback* host) : previous(creatingHost) { creatingHost = host; }
    ~CreationScope() { creatingHost = previous; }
  } scope(this);
  AEffect* effect = entry(callback());
  // A null record is never registered; calls made inside the entry have already reached this host
  // through creatingHost.
  if (effect != nullptr) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[effect] = this;
  }
  return effect;
}

void HostCallback::detach(AEffect* effect) {
  std::lock_guard<std::mutex> lock(registryMutex());
  auto& owners = registry();
  auto it = owners.find(effect);
  if (it != owners.end() && it->second == this) {
    owners.erase(it);
  }
  // Drops this host's recorded calls for the effect even when the registry entry belonged to
  // another host; that other host's entry is left in place.
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [&](const HostCall& call) { return call.effect == effect; }),
               calls_.end());
}

void HostCallback::claimUnregisteredRecords() {
  std::lock_guard<std::mutex> lock(registryMutex());
  claimingHost = this;
}

std::vector<HostCall> HostCallback::calls() const {
  std::lock_guard<std::mutex> lock(registryMutex());
  return calls_;
}

std::vector<HostCall> HostCallback::automation(const AEffect* effect) const {
  return callsWith(effect, {audioMasterAutomate});
}

std::vector<HostCall> HostCallback::gestures(const AEffect* effect) const {
  return callsWith(effect, {audioMasterAutomate, audioMasterBeginEdit, audioMasterEndEdit});
}

std::vector<HostCall> HostCallback::callsWith(const AEffect* effect, std::vector<VstInt32> opcodes) const {
  std::lock_guard<std::mutex> lock(registryMutex());
  std::vector<HostCall> found;
  for (const HostCall& call : calls_) {
    const bool wanted = std::find(opcodes.begin(), opcodes.end(), call.opcode) != opcodes.end();
    // A null effect matches every call, including calls recorded with a null effect.
    if (wanted && (effect == nullptr || call.effect == effect)) {
      found.push_back(call);
    }
  }
  return found;
}

void HostCallback::clearCalls() {
  std::lock_guard<std::mutex> lock(registryMutex());
  calls_.clear();
}

audioMasterCallback HostCallback::callback() { return &HostCallback::dispatch; }

void HostCallback::setAutomateReaction(AutomateReaction reaction) {
  std::lock_guard<std::mutex> lock(registryMutex());
  automateReaction_ = std::move(reaction);
}

KESTRUM_REALIGN_STACK VstIntPtr VSTCALLBACK HostCallback::dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                                   VstIntPtr value, void*, float opt) {
  // Copied under the lock so a concurrent setAutomateReaction cannot replace it mid-call. It runs
  // after the non-recursive mutex is released, so the reaction can call into the plug-in and be
  // called back without deadlocking.
  AutomateReaction reaction;
  const VstIntPtr answer = [&] {
    std::lock_guard<std::mutex> lock(registryMutex());
    HostCallback* owner = ownerOf(effect);
    if (owner == nullptr) {
      // A record nobody here created: answer as a default host would, record nothing.
      return opcode == audioMasterVersion ? kDefaultHostVersion : VstIntPtr{0};
    }
    if (opcode == audioMasterAutomate) reaction = owner->automateReaction_;
    return owner->answer(effect, opcode, index, value, opt);
  }();
  if (reaction) reaction(effect, index, opt);
  return answer;
}

HostCallback* HostCallback::ownerOf(const AEffect* effect) {
  HostCallback* owner = nullptr;
  if (effect != nullptr) {
    auto it = registry().find(effect);
    if (it != registry().end()) {
      owner = it->second;
    }
  }
  // For example, audioMasterVersion with a null effect while this thread runs createEffect goes to
  // creatingHost; on another thread it goes to claimingHost, which may be null.
  if (owner == nullptr) {
    // A call from inside main before the record was handed back, or from a record made
    // without createEffect.
    owner = creatingHost != nullptr ? creatingHost : claimingHost;
  }
  return owner;
}

VstIntPtr HostCallback::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) {
  calls_.push_back(HostCall{effect, opcode, index, value, opt, std::this_thread::get_id()});
  // Only audioMasterVersion gets a non-zero answer; every other opcode is recorded and answered
  // with 0.
  return opcode == audioMasterVersion ? versionAnswer_ : 0;
}

}  // namespace kestrum::host
