// TGraphicNotifyHost: the listener list of an observable object. The owner broadcasts typed
// events; listeners hold a plain reference to the owner and drop it on gneDisposing.
//
// Broadcasts come from any thread, the audio thread among them (a parameter set by the host),
// while the window's thread registers and unregisters the editor's controls. So a broadcast
// never waits and never allocates: it walks an immutable snapshot of the list. Registering
// publishes a new snapshot and waits until no broadcast can still be walking the old one
// before freeing it; an unregistered listener is skipped at once, and is never called again
// once Unregister returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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
  explicit TGraphicNotifyHost(void* owner);
  // Tells every listener that the owner is going away.
  ~TGraphicNotifyHost();
  TGraphicNotifyHost(const TGraphicNotifyHost&) = delete;
  TGraphicNotifyHost& operator=(const TGraphicNotifyHost&) = delete;

  // Any thread; may wait for broadcasts under way on other threads. A listener registered
  // twice keeps its first callback.
  void Register(const void* listener, TGraphicNotifyEvent callback);
  // Any thread; may wait for broadcasts under way on other threads. Moves the last listener
  // into the freed place; unknown listeners are ignored.
  void Unregister(const void* listener);
  // Any thread, never waiting or allocating: runs every callback on the calling thread, in
  // list order. A listener registered during the walk hears the next broadcast.
  void Notify(TGraphicNotifyEventType ev, int32_t par1 = 0);

  int Count();

 private:
  struct TEntry {
    const void* Listener;
    TGraphicNotifyEvent Callback;
    std::atomic<bool> Removed{false};
  };
  using TList = std::vector<std::shared_ptr<TEntry>>;

  // Publishes list and frees the one it replaces once no broadcast can be walking it.
  void Publish(std::unique_ptr<TList> list);
  // Waits until every broadcast begun before the call has ended (but this thread's own).
  void WaitForWalkers();
  int OwnWalkers(unsigned parity) const;

  void* FOwner;
  std::atomic<TList*> FList;
  std::atomic<unsigned> FEpoch{0};
  std::atomic<int> FWalkers[2] = {};  // broadcasts under way, by the parity of their epoch
  std::mutex FWriteMutex;             // one writer at a time
  // Snapshots this thread may still be walking further up its stack, freed with the hub.
  std::vector<std::unique_ptr<TList>> FRetired;
};
