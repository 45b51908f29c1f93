/*
 * Carves fixed-size nodes out of heap blocks, each block headed by a TLink that chains it into
 * FBlockList for the destructor. Alloc reuses the free list first, else steps FNextNode through
 * the current block, taking a new block once FRemaining reaches zero.
 */
#include "gui/StaticMemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "common/PluginError.h"
#include "common/RoundUp.h"

namespace {

// Nodes round up to this, so a freed node can hold a TLink and stays pointer-aligned.
constexpr size_t kGrain = sizeof(void*) > 4 ? sizeof(void*) : 4;

}  // namespace

TStaticMemoryManager::TStaticMemoryManager(int32_t nodeSize, int32_t blockShift)
    : FNodeSize(RoundUp(static_cast<size_t>(std::max(nodeSize, 1)), kGrain)),
      FBlockShift(blockShift < 4 ? 4 : blockShift),
      FBlockBytes(0),
      FNodesPerBlock(0) {
  // Guards sizeof(TLink) + FNodeSize << FBlockShift against overflow: 24-byte nodes with shift 8
  // give 6144 bytes plus the link.
  if (FBlockShift >= 31 || FNodeSize > (SIZE_MAX - sizeof(TLink)) >> FBlockShift)
    throw EPluginError("blocks of 2^" + std::to_string(FBlockShift) + " nodes of " + std::to_string(FNodeSize) +
                       " bytes do not fit in memory");
  FNodesPerBlock = size_t{1} << FBlockShift;
  FBlockBytes = FNodeSize << FBlockShift;
}

TStaticMemoryManager::~TStaticMemoryManager() {
  while (FBlockList) {
    TLink* previous = FBlockList->Next;
    ::operator delete(FBlockList);
    FBlockList = previous;
  }
}

void* TStaticMemoryManager::Alloc() {
  if (FFreeList) {
    ++FLiveNodes;
    TLink* node = FFreeList;
    FFreeList = node->Next;
    return node;
  }
  if (FRemaining == 0) {
    // The heap's alignment covers a pointer, so the link and every node after it are aligned.
    auto* block = static_cast<uint8_t*>(::operator new(sizeof(TLink) + FBlockBytes));
    FBlockList = new (block) TLink{FBlockList};
    FNextNode = block + sizeof(TLink);
    FRemaining = FNodesPerBlock;
  }
  ++FLiveNodes;
  void* node = FNextNode;
  FNextNode += FNodeSize;
  --FRemaining;
  return node;
}

void TStaticMemoryManager::Free(void* node) {
  --FLiveNodes;
  // The freed node's own bytes become its link, so the next Alloc returns it first.
  FFreeList = new (node) TLink{FFreeList};
}
