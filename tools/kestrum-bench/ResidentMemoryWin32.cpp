// Resident memory on Windows: the process's working set, from psapi.
#include <windows.h>
// psapi.h needs the types windows.h declares.
#include <psapi.h>

#include "kestrum-bench/ResidentMemory.h"

namespace kestrum::bench {

std::optional<long long> residentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    return std::nullopt;
  }
  return static_cast<long long>(counters.WorkingSetSize);
}

}  // namespace kestrum::bench
