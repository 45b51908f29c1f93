// A PutImage request as the X server's RECORD extension hands it over: which drawable it draws
// into and where. Kept apart from the recorder so the reading is tested without a server.
#pragma once

#include <cstddef>
#include <cstdint>

namespace editor_cost {

struct PutImageTarget {
  std::uint32_t drawable = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Reads a recorded request in the machine's byte order; answers false for anything but a whole
// PutImage header. Requests longer than 256 KiB (a whole editor's pixels) travel as BIG-REQUESTS:
// their length field is 0 and a 32-bit length follows it, moving the other fields along.
bool ReadPutImage(const unsigned char* request, std::size_t bytes, PutImageTarget& target);

}  // namespace editor_cost
