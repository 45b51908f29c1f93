#include "common/GraphicNotifyHost.h"

TGraphicNotifyHost::~TGraphicNotifyHost() { Notify(gneDisposing, 0); }

void TGraphicNotifyHost::Register(const void* listener, TGraphicNotifyEvent callback) {
  TWriteGuard guard(FLock);
  for (const void* known : FListeners)
    if (known == listener) return;
  FListeners.push_back(listener);
  FCallbacks.push_back(std::move(callback));
}

void TGraphicNotifyHost::Unregister(const void* listener) {
  TWriteGuard guard(FLock);
  for (size_t i = 0; i < FListeners.size(); ++i) {
    if (FListeners[i] != listener) continue;
    FListeners[i] = FListeners.back();
    FCallbacks[i] = std::move(FCallbacks.back());
    FListeners.pop_back();
    FCallbacks.pop_back();
    return;
  }
}

void TGraphicNotifyHost::Notify(TGraphicNotifyEventType ev, int32_t par1) {
  TReadGuard guard(FLock);
  // Indexed, so a callback that registers another listener on this thread cannot invalidate
  // the walk. Nothing is copied: parameter changes may be broadcast from the audio thread.
  for (size_t i = 0; i < FCallbacks.size(); ++i)
    if (FCallbacks[i]) FCallbacks[i](FOwner, ev, par1);
}

int TGraphicNotifyHost::Count() {
  TReadGuard guard(FLock);
  return static_cast<int>(FListeners.size());
}
