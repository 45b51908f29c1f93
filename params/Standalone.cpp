/*
 * Keeps named engine values in an array of singly linked chains picked by HashName. Each item owns
 * the next, so ClearParams, which the destructor also runs, frees every chain; registering,
 * finding and setting all walk the chain of the name's bucket.
 */
#include "params/Standalone.h"

// A count of 0 becomes 1, so the modulo in HashName never divides by zero.
TStandaloneEffect::TStandaloneEffect(uint32_t bucketCount) : FBuckets(bucketCount ? bucketCount : 1) {}

TStandaloneEffect::~TStandaloneEffect() { ClearParams(); }

uint32_t TStandaloneEffect::HashName(const std::string& name) const {
  uint32_t h = 0;
  for (unsigned char c : name) {
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
      h ^= g;
    }
  }
  return h % BucketCount();
}

void TStandaloneEffect::RegisterParam(const std::string& name, TStandaloneGetter getter, TStandaloneSetter setter) {
  const uint32_t bucket = HashName(name);
  // The walk ends on the empty pointer at the chain's tail, and the new item is stored there, so
  // an empty bucket needs no special case.
  std::unique_ptr<TStandaloneHashItem>* link = &FBuckets[bucket];
  while (*link) {
    if ((*link)->Name == name) return;
    link = &(*link)->Next;
  }
  auto item = std::make_unique<TStandaloneHashItem>();
  item->Name = name;
  item->Bucket = bucket;
  item->Getter = std::move(getter);
  item->Setter = std::move(setter);
  *link = std::move(item);
}

TStandaloneHashItem* TStandaloneEffect::FindParam(const std::string& name) const {
  for (TStandaloneHashItem* item = FBuckets[HashName(name)].get(); item; item = item->Next.get())
    if (item->Name == name) return item;
  return nullptr;
}

void TStandaloneEffect::SetParam(const std::string& name, int32_t index, float value) const {
  TStandaloneHashItem* item = FindParam(name);
  if (item && item->Setter) item->Setter(index, value);
}

void TStandaloneEffect::ClearParams() {
  for (auto& head : FBuckets) {
    // Unlink iteratively so that long chains cannot exhaust the stack.
    std::unique_ptr<TStandaloneHashItem> item = std::move(head);
    while (item) item = std::move(item->Next);
  }
}
