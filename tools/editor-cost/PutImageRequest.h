// A PutImage request as the X server's RECORD extension hands it over: which drawable it draws
// into and where; and when a set of them had shown an area. Kept apart from the recorder so the
// reading and the arithmetic are tested without a server.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "editor-cost/EditorCostCommon.h"

namespace editor_cost {

struct PutImageTarget {
  std::uint32_t drawable = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Reads a recorded request in the machine's byte order; answers false for anything but a whole
// PutImage header. Requests longer than 256 KiB (a whole editor's pixels) travel as BIG-REQUESTS:
// their length field is 0 and a 32-bit length follows it, moving the other fields along.
bool ReadPutImage(const unsigned char* request, std::size_t bytes, PutImageTarget& target);

// One PutImage as it reached the server.
struct Shown {
  Clock::time_point at;
  PutImageTarget target;
};

// When the requests at or after since had covered all of area, if they have: each row of it by
// one request, as Xlib cuts an image too large for one request into strips of whole rows.
std::optional<Clock::time_point> CoveredAt(const std::vector<Shown>& shown, Clock::time_point since, const Area& area);

// Whether next is the strip under last of the same image (the same paint, not a new one).
bool ContinuesStrip(const PutImageTarget& last, const PutImageTarget& next);

}  // namespace editor_cost
