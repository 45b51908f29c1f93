// TStaticMemoryManager: node and block sizes, hand-out order, and nodes that stay apart while
// two threads take and return them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "gui/StaticMemoryManager.h"

TEST(StaticMemoryManager, PointerAlignedNodesInBlockOrderAndTheLastFreedFirst) {
  const size_t pointer = sizeof(void*);
  EXPECT_EQ(TStaticMemoryManager(18, 10).NodeSize(), pointer == 4 ? 20u : 24u);
  EXPECT_EQ(TStaticMemoryManager(2, 10).NodeSize(), pointer);
  EXPECT_EQ(TStaticMemoryManager(20, 2).NodesPerBlock(), 16u);

  TStaticMemoryManager manager(18, 4);
  std::vector<uint8_t*> nodes;
  for (int i = 0; i < 17; ++i) nodes.push_back(static_cast<uint8_t*>(manager.Alloc()));
  for (int i = 1; i < 16; ++i) EXPECT_EQ(nodes[i], nodes[i - 1] + manager.NodeSize());
  for (uint8_t* node : nodes) EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % pointer, 0u);
  EXPECT_EQ(std::set<uint8_t*>(nodes.begin(), nodes.end()).size(), nodes.size());  // the 17th opens a block
  manager.Free(nodes[3]);
  manager.Free(nodes[9]);
  EXPECT_EQ(manager.Alloc(), nodes[9]);
  EXPECT_EQ(manager.Alloc(), nodes[3]);
  EXPECT_EQ(manager.Alloc(), nodes[16] + manager.NodeSize());
}

TEST(StaticMemoryManager, TwoThreadsNeverShareANode) {
  TStaticMemoryManager manager(20, 4);
  auto churn = [&manager](uint8_t tag) {
    for (int round = 0; round < 3000; ++round) {
      void* held[8];
      const int count = 1 + round % 8;
      for (int i = 0; i < count; ++i) std::memset(held[i] = manager.Alloc(), tag, manager.NodeSize());
      for (int i = 0; i < count; ++i)
        for (size_t b = 0; b < manager.NodeSize(); ++b) ASSERT_EQ(static_cast<uint8_t*>(held[i])[b], tag);
      for (int i = count; i-- > 0;) manager.Free(held[i]);
    }
  };
  std::thread other(churn, uint8_t{0xA5});
  churn(0x5A);
  other.join();
}
