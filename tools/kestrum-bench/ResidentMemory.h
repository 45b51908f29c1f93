// How much of the process's memory is resident, and what one more effect instance adds to it.
#pragma once

#include <optional>

#include "host/HostCallback.h"
#include "host/PluginLibrary.h"

namespace kestrum::bench {

// The process's resident memory in bytes (Linux: /proc/self/statm; Windows: the working set
// from GetProcessMemoryInfo); nothing when the system does not say.
std::optional<long long> residentBytes();

struct InstanceMemory {
  int instances = 0;
  std::optional<long long> before;  // resident bytes
  std::optional<long long> after;

  // What each instance added, in bytes; nothing when either figure is missing.
  std::optional<double> perInstance() const;
};

// Resident memory around creating `instances` effects, each set up and played for a block as a
// host would (resident memory counts only pages touched). A first instance is made and kept
// beforehand, so what all instances share (the library's tables, the allocator's own start-up)
// is not counted against them.
InstanceMemory measureInstanceMemory(const host::PluginLibrary& library, host::HostCallback& host, int instances,
                                     double sampleRate, VstInt32 blockSize);

}  // namespace kestrum::bench
