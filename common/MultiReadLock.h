// TMultiReadLock: any number of readers or one writer.
//
// The writer may take the write lock again and may also read; a reader may upgrade to writer
// and learns whether another writer got in while it waited. Writers are served in order. Waiting writers keep new readers
// out so that a steady stream of readers cannot starve them; a thread that already reads may
// always read again. The Try forms never wait, for threads that must not block (audio).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TMultiReadLock {
 public:
  // How many different locks one thread may read at once. BeginRead past it raises
  // EPluginError; TryBeginRead answers false, as for a busy lock.
  static constexpr int kMaxReadLocksPerThread = 64;

  TMultiReadLock() = default;
  TMultiReadLock(const TMultiReadLock&) = delete;
  TMultiReadLock& operator=(const TMultiReadLock&) = delete;

  void BeginRead();
  bool TryBeginRead();
  void EndRead();

  // Answers true when no other writer held the lock between the call and the moment this
  // thread got it (always true when this thread already writes).
  bool BeginWrite();
  bool TryBeginWrite();
  void EndWrite();

  // True when the calling thread holds the write lock.
  bool IsWriter() const;

 private:
  bool ReadIsFreeFor(std::thread::id me, int heldReads) const;
  bool WriteIsFree() const { return FWriteDepth == 0 && FReaders == 0; }
  void TakeWrite(std::thread::id me);

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::thread::id FWriter;
  int FWriteDepth = 0;
  int FReaders = 0;          // read holds of threads other than the writer
  int FWaitingWriters = 0;
  uint64_t FWriteCount = 0;  // how many times the write lock was taken afresh
  uint64_t FNextTicket = 0;   // writers are served in the order they asked
  uint64_t FServingTicket = 0;
};

// Scoped holds.
class TReadGuard {
 public:
  explicit TReadGuard(TMultiReadLock& lock) : FLock(lock) { FLock.BeginRead(); }
  ~TReadGuard() { FLock.EndRead(); }
  TReadGuard(const TReadGuard&) = delete;
  TReadGuard& operator=(const TReadGuard&) = delete;

 private:
  TMultiReadLock& FLock;
};

class TWriteGuard {
 public:
  explicit TWriteGuard(TMultiReadLock& lock) : FLock(lock) { FLock.BeginWrite(); }
  ~TWriteGuard() { FLock.EndWrite(); }
  TWriteGuard(const TWriteGuard&) = delete;
  TWriteGuard& operator=(const TWriteGuard&) = delete;

 private:
  TMultiReadLock& FLock;
};

// Read and write holds for threads that must not wait (the audio thread): Held() tells whether
// the lock was free; a hold that was taken is released at the end of the scope.
class TTryReadGuard {
 public:
  explicit TTryReadGuard(TMultiReadLock& lock) : FLock(lock), FHeld(lock.TryBeginRead()) {}
  ~TTryReadGuard() {
    if (FHeld) FLock.EndRead();
  }
  TTryReadGuard(const TTryReadGuard&) = delete;
  TTryReadGuard& operator=(const TTryReadGuard&) = delete;
  bool Held() const { return FHeld; }

 private:
  TMultiReadLock& FLock;
  bool FHeld;
};

class TTryWriteGuard {
 public:
  explicit TTryWriteGuard(TMultiReadLock& lock) : FLock(lock), FHeld(lock.TryBeginWrite()) {}
  ~TTryWriteGuard() {
    if (FHeld) FLock.EndWrite();
  }
  TTryWriteGuard(const TTryWriteGuard&) = delete;
  TTryWriteGuard& operator=(const TTryWriteGuard&) = delete;
  bool Held() const { return FHeld; }

 private:
  TMultiReadLock& FLock;
  bool FHeld;
};
