// Resident memory on Linux: the second field of /proc/self/statm, in pages.
#include <unistd.h>

#include <fstream>

#include "kestrum-bench/ResidentMemory.h"

namespace kestrum::bench {

std::optional<long long> residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long sizePages = 0;
  long long residentPages = 0;
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!(statm >> sizePages >> residentPages) || pageSize <= 0) {
    return std::nullopt;
  }
  return residentPages * pageSize;
}

}  // namespace kestrum::bench
