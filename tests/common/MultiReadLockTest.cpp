// The multi-reader / single-writer lock, with real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/MultiReadLock.h"
#include "common/PluginError.h"

namespace {

// Runs fn on another thread and answers its result.
template <typename F>
auto OnOtherThread(F fn) {
  decltype(fn()) result{};
  std::thread([&] { result = fn(); }).join();
  return result;
}

// Whether another thread could read (or write) right now; what it got, it gives back.
bool OtherThreadCanRead(TMultiReadLock& lock) {
  return OnOtherThread([&] {
    const bool got = lock.TryBeginRead();
    if (got) lock.EndRead();
    return got;
  });
}

bool OtherThreadCanWrite(TMultiReadLock& lock) {
  return OnOtherThread([&] {
    const bool got = lock.TryBeginWrite();
    if (got) lock.EndWrite();
    return got;
  });
}

}  // namespace

TEST(MultiReadLock, ReadersShareAndExcludeWriters) {
  TMultiReadLock lock;
  lock.BeginRead();
  EXPECT_TRUE(OtherThreadCanRead(lock));
  EXPECT_FALSE(OtherThreadCanWrite(lock));
  lock.EndRead();
  EXPECT_TRUE(OtherThreadCanWrite(lock));
}

TEST(MultiReadLock, WriterIsReentrantAndMayRead) {
  TMultiReadLock lock;
  EXPECT_TRUE(lock.BeginWrite());
  EXPECT_TRUE(lock.BeginWrite());
  lock.BeginRead();
  EXPECT_TRUE(lock.TryBeginRead());
  lock.EndRead();
  lock.EndRead();
  lock.EndWrite();
  EXPECT_TRUE(lock.IsWriter());
  EXPECT_FALSE(OtherThreadCanRead(lock));
  lock.EndWrite();
  EXPECT_FALSE(lock.IsWriter());
  EXPECT_TRUE(OtherThreadCanRead(lock));
}

TEST(MultiReadLock, ReadsTakenWhileWritingOutliveTheWrite) {
  TMultiReadLock lock;
  lock.BeginWrite();
  lock.BeginRead();
  lock.EndWrite();
  // Still a reader: other threads may read but not write.
  EXPECT_FALSE(OtherThreadCanWrite(lock));
  lock.EndRead();
  EXPECT_TRUE(OtherThreadCanWrite(lock));
}

TEST(MultiReadLock, UpgradingReaderLearnsWhetherAnotherWriterCameFirst) {
  TMultiReadLock lock;
  lock.BeginRead();
  EXPECT_TRUE(lock.BeginWrite());  // nobody else waiting
  lock.EndWrite();
  lock.EndRead();

  // A writer queued behind our read gets in while we upgrade.
  lock.BeginRead();
  std::atomic<bool> writerWaiting{false};
  std::thread writer([&] {
    writerWaiting = true;
    lock.BeginWrite();
    lock.EndWrite();
  });
  while (!writerWaiting) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block on our read
  const bool untouched = lock.BeginWrite();
  writer.join();
  lock.EndWrite();
  lock.EndRead();
  EXPECT_FALSE(untouched);
}

TEST(MultiReadLock, TwoUpgradingReadersDoNotDeadlock) {
  TMultiReadLock lock;
  std::atomic<int> inside{0};
  std::atomic<int> counter{0};
  auto upgrade = [&] {
    lock.BeginRead();
    ++inside;
    while (inside < 2) std::this_thread::yield();
    lock.BeginWrite();
    counter = counter + 1;
    lock.EndWrite();
    lock.EndRead();
  };
  std::thread a(upgrade), b(upgrade);
  a.join();
  b.join();
  EXPECT_EQ(counter, 2);
}

TEST(MultiReadLock, WritersAreMutuallyExclusiveUnderLoad) {
  TMultiReadLock lock;
  int shared = 0;  // plain on purpose: the lock alone must protect it
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if ((i + t) % 3 == 0) {
          TWriteGuard guard(lock);
          shared += 1;
          shared += 1;
        } else {
          TReadGuard guard(lock);
          if (shared % 2 != 0) torn = true;
        }
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(torn);
  int writes = 0;
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 2000; ++i) writes += (i + t) % 3 == 0;
  EXPECT_EQ(shared, 2 * writes);
}

// A thread reading more locks than its table holds is refused cleanly, never left with a broken
// hold; writes need no place in the table, and a freed place serves again.
TEST(MultiReadLock, ThreadReadingTooManyLocksIsRefusedSafely) {
  std::vector<TMultiReadLock> locks(TMultiReadLock::kMaxReadLocksPerThread + 1);
  TMultiReadLock& extra = locks.back();
  for (int i = 0; i < TMultiReadLock::kMaxReadLocksPerThread; ++i) locks[i].BeginRead();

  EXPECT_FALSE(extra.TryBeginRead());
  EXPECT_THROW(extra.BeginRead(), EPluginError);
  locks[0].BeginRead();  // a lock already read may be read again
  locks[0].EndRead();
  EXPECT_TRUE(extra.TryBeginWrite());
  extra.EndWrite();
  EXPECT_TRUE(OtherThreadCanWrite(extra));

  locks[0].EndRead();
  ASSERT_TRUE(extra.TryBeginRead());
  EXPECT_FALSE(OtherThreadCanWrite(extra));
  extra.EndRead();
  for (int i = 1; i < TMultiReadLock::kMaxReadLocksPerThread; ++i) locks[i].EndRead();
  for (TMultiReadLock& lock : locks) EXPECT_TRUE(OtherThreadCanWrite(lock));
}
