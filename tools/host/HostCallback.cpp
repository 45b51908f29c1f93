#include "host/HostCallback.h"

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

}  // namespace

HostCallback::HostCallback(VstIntPtr versionAnswer) : versionAnswer_(versionAnswer) {}

HostCallback::~HostCallback() {
  std::lock_guard<std::mutex> lock(registryMutex());
  auto& owners = registry();
  for (auto it = owners.begin(); it != owners.end();) {
    it = it->second == this ? owners.erase(it) : std::next(it);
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
  struct CreationScope {
    HostCallback* previous;
    explicit CreationScope(HostCallback* host) : previous(creatingHost) { creatingHost = host; }
    ~CreationScope() { creatingHost = previous; }
  } scope(this);
  AEffect* effect = entry(callback());
  if (effect != nullptr) {
    attach(effect);
  }
  return effect;
}

void HostCallback::attach(AEffect* effect) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry()[effect] = this;
}

void HostCallback::detach(AEffect* effect) {
  std::lock_guard<std::mutex> lock(registryMutex());
  auto& owners = registry();
  auto it = owners.find(effect);
  if (it != owners.end() && it->second == this) {
    owners.erase(it);
  }
  // A later record may be created at the same address.
  automation_.erase(effect);
}

std::vector<AutomationEvent> HostCallback::automation(const AEffect* effect) const {
  std::lock_guard<std::mutex> lock(registryMutex());
  auto it = automation_.find(effect);
  return it == automation_.end() ? std::vector<AutomationEvent>{} : it->second;
}

void HostCallback::clearAutomation(const AEffect* effect) {
  std::lock_guard<std::mutex> lock(registryMutex());
  automation_.erase(effect);
}

audioMasterCallback HostCallback::callback() { return &HostCallback::dispatch; }

KESTRUM_REALIGN_STACK VstIntPtr VSTCALLBACK HostCallback::dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                                   VstIntPtr value, void* ptr, float opt) {
  std::lock_guard<std::mutex> lock(registryMutex());
  HostCallback* owner = nullptr;
  if (effect != nullptr) {
    auto it = registry().find(effect);
    if (it != registry().end()) {
      owner = it->second;
    }
  }
  if (owner == nullptr) {
    // Not registered yet: a call from inside main, before the record was handed back.
    owner = creatingHost;
  }
  if (owner == nullptr) {
    // A record nobody here created: answer as a default host would, record nothing.
    return opcode == audioMasterVersion ? kDefaultHostVersion : 0;
  }
  return owner->answer(effect, opcode, index, value, ptr, opt);
}

VstIntPtr HostCallback::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                               void* /*ptr*/, float opt) {
  switch (opcode) {
    case audioMasterVersion:
      return versionAnswer_;
    case audioMasterAutomate:
      automation_[effect].push_back(AutomationEvent{index, opt});
      return 0;
    default:
      return 0;
  }
}

}  // namespace kestrum::host
