#include "common/MultiReadLock.h"

#include <cassert>
#include <string>

#include "common/PluginError.h"

namespace {

// Read holds of the calling thread, per lock. A thread holds few locks at once, so a small
// fixed table does, and nothing is allocated on the way to a lock. (A thread-local container
// would also register a destructor that could outlive the plug-in's code after the host
// unloads it.) Only reads need a place here; writes are tracked by the lock itself.
struct TReadHold {
  const TMultiReadLock* Lock;
  int Depth;
};
thread_local TReadHold ThreadReadHolds[TMultiReadLock::kMaxReadLocksPerThread];

// The calling thread's hold on lock, or null when it holds no read on it.
int* HeldReads(const TMultiReadLock* lock) {
  for (TReadHold& hold : ThreadReadHolds)
    if (hold.Lock == lock && hold.Depth > 0) return &hold.Depth;
  return nullptr;
}

int ReadDepth(const TMultiReadLock* lock) {
  const int* depth = HeldReads(lock);
  return depth ? *depth : 0;
}

// The place for one more read of lock: its hold, or a free one; null when the table is full.
int* ClaimReadSlot(const TMultiReadLock* lock) {
  if (int* held = HeldReads(lock)) return held;
  for (TReadHold& hold : ThreadReadHolds) {
    if (hold.Depth == 0) {
      hold.Lock = lock;
      return &hold.Depth;
    }
  }
  return nullptr;
}

int* RequireReadSlot(const TMultiReadLock* lock) {
  int* slot = ClaimReadSlot(lock);
  if (!slot)
    throw EPluginError("a thread tried to hold more than " + std::to_string(TMultiReadLock::kMaxReadLocksPerThread) +
                       " read locks at once");
  return slot;
}

}  // namespace

bool TMultiReadLock::IsWriter() const {
  std::lock_guard<std::mutex> guard(FMutex);
  return FWriteDepth > 0 && FWriter == std::this_thread::get_id();
}

bool TMultiReadLock::ReadIsFreeFor(std::thread::id me, int heldReads) const {
  if (FWriteDepth > 0) return FWriter == me;
  // A thread that already reads must not wait for a writer that waits for it.
  return heldReads > 0 || FWaitingWriters == 0;
}

void TMultiReadLock::BeginRead() {
  const std::thread::id me = std::this_thread::get_id();
  int& depth = *RequireReadSlot(this);
  std::unique_lock<std::mutex> guard(FMutex);
  FChanged.wait(guard, [&] { return ReadIsFreeFor(me, depth); });
  if (!(FWriteDepth > 0 && FWriter == me)) ++FReaders;
  ++depth;
}

bool TMultiReadLock::TryBeginRead() {
  const std::thread::id me = std::this_thread::get_id();
  int* slot = ClaimReadSlot(this);
  if (!slot) return false;  // a full table is answered like a busy lock
  int& depth = *slot;
  // Not even the bookkeeping mutex is waited for: an audio thread must never block.
  std::unique_lock<std::mutex> guard(FMutex, std::try_to_lock);
  if (!guard || !ReadIsFreeFor(me, depth)) return false;
  if (!(FWriteDepth > 0 && FWriter == me)) ++FReaders;
  ++depth;
  return true;
}

void TMultiReadLock::EndRead() {
  const std::thread::id me = std::this_thread::get_id();
  int* depth = HeldReads(this);
  assert(depth && "EndRead without BeginRead");
  if (!depth) return;
  std::lock_guard<std::mutex> guard(FMutex);
  --*depth;
  if (!(FWriteDepth > 0 && FWriter == me)) {
    --FReaders;
    if (FReaders == 0) FChanged.notify_all();
  }
}

void TMultiReadLock::TakeWrite(std::thread::id me) {
  FWriter = me;
  FWriteDepth = 1;
  ++FWriteCount;
}

bool TMultiReadLock::BeginWrite() {
  const std::thread::id me = std::this_thread::get_id();
  const int depth = ReadDepth(this);
  std::unique_lock<std::mutex> guard(FMutex);
  if (FWriteDepth > 0 && FWriter == me) {
    ++FWriteDepth;
    return true;
  }
  const uint64_t writesBefore = FWriteCount;
  // Upgrading: give up this thread's reads while waiting, so two upgrading readers cannot
  // wait for each other. Writers are served in the order they asked.
  FReaders -= depth;
  const uint64_t ticket = FNextTicket++;
  ++FWaitingWriters;
  FChanged.notify_all();
  FChanged.wait(guard, [&] { return WriteIsFree() && ticket == FServingTicket; });
  --FWaitingWriters;
  ++FServingTicket;
  TakeWrite(me);
  return FWriteCount == writesBefore + 1;
}

bool TMultiReadLock::TryBeginWrite() {
  const std::thread::id me = std::this_thread::get_id();
  const int depth = ReadDepth(this);
  std::unique_lock<std::mutex> guard(FMutex, std::try_to_lock);
  if (!guard) return false;
  if (FWriteDepth > 0 && FWriter == me) {
    ++FWriteDepth;
    return true;
  }
  if (FWriteDepth > 0 || FReaders != depth || FWaitingWriters > 0) return false;
  // The thread's own reads count as the writer's while it writes.
  FReaders -= depth;
  ++FNextTicket;
  ++FServingTicket;
  TakeWrite(me);
  return true;
}

void TMultiReadLock::EndWrite() {
  const int depth = ReadDepth(this);
  std::lock_guard<std::mutex> guard(FMutex);
  assert(FWriteDepth > 0 && FWriter == std::this_thread::get_id() && "EndWrite without BeginWrite");
  if (FWriteDepth == 0 || FWriter != std::this_thread::get_id()) return;
  if (--FWriteDepth > 0) return;
  // Reads the thread still holds become ordinary reads again.
  FReaders += depth;
  FWriter = std::thread::id();
  FChanged.notify_all();
}
