// TStaticMemoryManager: node and block sizes and hand-out order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "gui/StaticMemoryManager.h"

TEST(StaticMemoryManager, PointerAlignedNodesInBlockOrderAndTheLastFreedFirst) {
  const size_t pointer = sizeof(void*);
  // Node sizes round up to a multiple of the pointer size: 18 becomes 20 with 4-byte pointers and
  // 24 with 8-byte ones, and 2 becomes one pointer.
  EXPECT_EQ(TStaticMemoryManager(18, 10).NodeSize(), pointer == 4 ? 20u : 24u);
  EXPECT_EQ(TStaticMemoryManager(2, 10).NodeSize(), pointer);
  EXPECT_EQ(TStaticMemoryManager(20, 2).NodesPerBlock(), 16u);

  TStaticMemoryManager manager(18, 4);
  std::vector<uint8_t*> nodes;
  for (int i = 0; i < 17; ++i) nodes.push_back(static_cast<uint8_t*>(manager.Alloc()));
  // The first 16 nodes sit back to back, one node size apart.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(nodes[i], nodes[i - 1] + manager.NodeSize());
  for (uint8_t* node : nodes) EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % pointer, 0u);
  EXPECT_EQ(std::set<uint8_t*>(nodes.begin(), nodes.end()).size(), nodes.size());  // the 17th opens a block
  // Freed nodes form a stack: 9, freed last, comes back first, and only after 3 does allocation
  // resume past node 16.
  manager.Free(nodes[3]);
  manager.Free(nodes[9]);
  EXPECT_EQ(manager.Alloc(), nodes[9]);
  EXPECT_EQ(manager.Alloc(), nodes[3]);
  EXPECT_EQ(manager.Alloc(), nodes[16] + manager.NodeSize());
}
