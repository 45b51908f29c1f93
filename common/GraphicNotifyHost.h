// TGraphicNotifyHost: the listener list of an observable object. The owner broadcasts typed
// events; listeners hold a plain reference to the owner and drop it on gneDisposing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/MultiReadLock.h"

enum TGraphicNotifyEventType : int32_t {
  gneDisposing = 0,
  gneSizeChanged,
  gnePictureChanged,
  gneParamNameChanged,
  gneParamRangeChanged,
  gneParamChanged,
  gneParamSourceChanged,
  gneSamplingFrequencyChanged,
  gneBlockSizeChanged,
  gneHostChanged,
};

using TGraphicNotifyEvent = std::function<void(void* sender, TGraphicNotifyEventType ev, int32_t par1)>;

class TGraphicNotifyHost {
 public:
  explicit TGraphicNotifyHost(void* owner) : FOwner(owner) {}
  // Tells every listener that the owner is going away.
  ~TGraphicNotifyHost();
  TGraphicNotifyHost(const TGraphicNotifyHost&) = delete;
  TGraphicNotifyHost& operator=(const TGraphicNotifyHost&) = delete;

  // Any thread. A listener registered twice keeps its first callback.
  void Register(const void* listener, TGraphicNotifyEvent callback);
  // Any thread. Moves the last listener into the freed place; unknown listeners are ignored.
  void Unregister(const void* listener);
  // Runs every callback on the calling thread, in list order, under the read lock.
  void Notify(TGraphicNotifyEventType ev, int32_t par1 = 0);

  int Count();

 private:
  void* FOwner;
  std::vector<TGraphicNotifyEvent> FCallbacks;
  TMultiReadLock FLock;
  std::vector<const void*> FListeners;
};
