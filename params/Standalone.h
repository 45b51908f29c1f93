// TStandaloneEffect: a table of named engine values. Each entry binds a name to a setter and a
// getter of the engine, so that parameter glue and model tables can set values by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TStandaloneSetter = std::function<void(int32_t index, float value)>;
using TStandaloneGetter = std::function<float(int32_t index)>;

struct TStandaloneHashItem {
  std::unique_ptr<TStandaloneHashItem> Next;
  std::string Name;
  uint32_t Bucket = 0;
  TStandaloneSetter Setter;
  TStandaloneGetter Getter;
};

class TStandaloneEffect {
 public:
  explicit TStandaloneEffect(uint32_t bucketCount);
  virtual ~TStandaloneEffect();
  TStandaloneEffect(const TStandaloneEffect&) = delete;
  TStandaloneEffect& operator=(const TStandaloneEffect&) = delete;

  // The ELF hash of the name's bytes, modulo the bucket count.
  uint32_t HashName(const std::string& name) const;
  // The first registration of a name wins; later ones are ignored.
  void RegisterParam(const std::string& name, TStandaloneGetter getter, TStandaloneSetter setter);
  // The entry with exactly that name (case-sensitive), or nullptr.
  TStandaloneHashItem* FindParam(const std::string& name) const;
  // Calls the entry's setter; an unknown name does nothing.
  void SetParam(const std::string& name, int32_t index, float value) const;
  void ClearParams();

  uint32_t BucketCount() const { return static_cast<uint32_t>(FBuckets.size()); }

 private:
  std::vector<std::unique_ptr<TStandaloneHashItem>> FBuckets;
};
