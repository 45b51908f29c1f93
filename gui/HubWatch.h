// Controls watch the objects they point at (source, container) through those objects' hubs;
// these move a control's registration along with the pointer. Window's thread.
#pragma once

#include <atomic>
#include <utility>

#include "common/GraphicNotifyHost.h"

// Answers false when next is already watched. The pointer changes between leaving the old hub
// and joining the new one, so no callback of either sees the other object.
template <typename T>
bool Rewatch(const void* listener, std::atomic<T*>& watched, T* next, TGraphicNotifyEvent callback) {
  T* old = watched.load();
  if (next == old) return false;
  if (old) old->NotifyHost().Unregister(listener);
  watched = next;
  if (next) next->NotifyHost().Register(listener, std::move(callback));
  return true;
}

template <typename T>
void Unwatch(const void* listener, std::atomic<T*>& watched) {
  if (T* old = watched.exchange(nullptr)) old->NotifyHost().Unregister(listener);
}
