#include "common/GraphicNotifyHost.h"

#include <thread>

namespace {

// The broadcasts the calling thread is inside, innermost last, so that a listener registering
// or unregistering from inside a callback neither waits for its own thread nor frees the list
// it walks. Broadcasts nest only a few deep (a parameter, its source, their controls).
struct TWalk {
  const TGraphicNotifyHost* Hub;
  unsigned Parity;
};
constexpr int kMaxNestedWalks = 64;
thread_local TWalk tWalks[kMaxNestedWalks];
thread_local int tWalkDepth = 0;

}  // namespace

TGraphicNotifyHost::TGraphicNotifyHost(void* owner) : FOwner(owner), FList(new TList()) {}

TGraphicNotifyHost::~TGraphicNotifyHost() {
  Notify(gneDisposing, 0);
  delete FList.load();
}

void TGraphicNotifyHost::Register(const void* listener, TGraphicNotifyEvent callback) {
  std::lock_guard<std::mutex> writer(FWriteMutex);
  const TList& current = *FList.load();
  for (const auto& entry : current)
    if (entry->Listener == listener) return;
  auto list = std::make_unique<TList>(current);
  auto entry = std::make_shared<TEntry>();
  entry->Listener = listener;
  entry->Callback = std::move(callback);
  list->push_back(std::move(entry));
  Publish(std::move(list));
}

void TGraphicNotifyHost::Unregister(const void* listener) {
  std::lock_guard<std::mutex> writer(FWriteMutex);
  const TList& current = *FList.load();
  for (size_t i = 0; i < current.size(); ++i) {
    if (current[i]->Listener != listener) continue;
    // Broadcasts walking the old list skip it from now on.
    current[i]->Removed = true;
    auto list = std::make_unique<TList>(current);
    (*list)[i] = list->back();
    list->pop_back();
    Publish(std::move(list));
    return;
  }
}

void TGraphicNotifyHost::Notify(TGraphicNotifyEventType ev, int32_t par1) {
  const unsigned parity = FEpoch.load() & 1u;
  FWalkers[parity].fetch_add(1);
  const bool tracked = tWalkDepth < kMaxNestedWalks;
  if (tracked) tWalks[tWalkDepth] = {this, parity};
  ++tWalkDepth;
  struct TEnd {
    std::atomic<int>& Walkers;
    ~TEnd() {
      --tWalkDepth;
      Walkers.fetch_sub(1);
    }
  } end{FWalkers[parity]};
  for (const auto& entry : *FList.load())
    if (!entry->Removed.load() && entry->Callback) entry->Callback(FOwner, ev, par1);
}

int TGraphicNotifyHost::Count() {
  std::lock_guard<std::mutex> writer(FWriteMutex);
  return static_cast<int>(FList.load()->size());
}

void TGraphicNotifyHost::Publish(std::unique_ptr<TList> list) {
  std::unique_ptr<TList> old(FList.exchange(list.release()));
  WaitForWalkers();
  // A broadcast further up this thread's stack may still walk the old list.
  if (OwnWalkers(0) + OwnWalkers(1) > 0)
    FRetired.push_back(std::move(old));
  else
    FRetired.clear();
}

void TGraphicNotifyHost::WaitForWalkers() {
  // A broadcast counts itself under the epoch it read, then reads the list. Two flips, each
  // waited out, cover one that read the epoch before the first flip and the list after it.
  for (int phase = 0; phase < 2; ++phase) {
    const unsigned parity = FEpoch.fetch_add(1) & 1u;
    while (FWalkers[parity].load() > OwnWalkers(parity)) std::this_thread::yield();
  }
}

int TGraphicNotifyHost::OwnWalkers(unsigned parity) const {
  int own = 0;
  for (int i = 0; i < tWalkDepth && i < kMaxNestedWalks; ++i)
    if (tWalks[i].Hub == this && tWalks[i].Parity == parity) ++own;
  return own;
}
