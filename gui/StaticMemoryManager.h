// TStaticMemoryManager: hands out fixed-size nodes from large blocks and takes them back on a
// free list, for structures that make and drop many small nodes (the canvas's rectangles). One
// thread at a time (the canvas's: the window's thread). Blocks go back to the heap only when the
// manager goes.
#pragma once

#include <cstddef>
#include <cstdint>


class TStaticMemoryManager {
 public:
  // nodeSize is rounded up to a multiple of 4 and at least 4; blockShift is at least 4 and
  // gives 2^blockShift nodes per block. The free-list link in a freed node and the link at the
  // head of each block are pointers (4 bytes on i686, 8 on a 64-bit build), so a node is also
  // at least one pointer long and a multiple of it, which keeps every node pointer-aligned
  // (requested 18 bytes: 20 on i686, 24 on x86-64). Raises EPluginError when a block would
  // not fit in the address space.
  TStaticMemoryManager(int32_t nodeSize, int32_t blockShift);
  // Every node handed out becomes invalid.
  ~TStaticMemoryManager();
  TStaticMemoryManager(const TStaticMemoryManager&) = delete;
  TStaticMemoryManager& operator=(const TStaticMemoryManager&) = delete;

  // Touches the heap once per block. The node's bytes are left as they were. Raises
  // std::bad_alloc when a new block cannot be had.
  void* Alloc();
  // node must come from this manager's Alloc. The node freed last is handed out first.
  void Free(void* node);

  size_t NodeSize() const { return FNodeSize; }
  size_t NodesPerBlock() const { return FNodesPerBlock; }
  // Nodes handed out and not yet freed, so owners can prove they lose none.
  size_t LiveNodes() const { return FLiveNodes; }

 private:
  struct TLink {
    TLink* Next;
  };

  size_t FNodeSize;
  int32_t FBlockShift;
  size_t FBlockBytes;
  size_t FNodesPerBlock;
  TLink* FBlockList = nullptr;
  uint8_t* FNextNode = nullptr;
  size_t FRemaining = 0;
  TLink* FFreeList = nullptr;
  size_t FLiveNodes = 0;
};
