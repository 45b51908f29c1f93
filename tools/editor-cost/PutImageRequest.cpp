/*
 * Reads the target drawable and rectangle out of a recorded PutImage request header, and works out
 * from timed requests when an area was fully shown and whether a request continues the previous
 * strip. The recorder parses each request with ReadPutImage, then uses ContinuesStrip to count
 * paints and CoveredAt to time them.
 */
#include "editor-cost/PutImageRequest.h"

#include <algorithm>
#include <cstring>

namespace editor_cost {
namespace {

// The core protocol's numbers (X11/Xproto.h), written out so this file needs no X headers.
constexpr unsigned char kPutImage = 72;
constexpr std::size_t kHeaderBytes = 24;

template <typename T>
T At(const unsigned char* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

bool ReadPutImage(const unsigned char* request, std::size_t bytes, PutImageTarget& target) {
  if (!request || bytes < 4 || request[0] != kPutImage) return false;
  // After the request type, format and length: drawable, gc, width, height, x, y.
  const std::size_t fields = At<std::uint16_t>(request, 2) == 0 ? 8 : 4;
  // Needs 24 bytes for a plain header, 28 for a big one.
  if (bytes < kHeaderBytes + fields - 4) return false;
  target.drawable = At<std::uint32_t>(request, fields);
  target.width = At<std::uint16_t>(request, fields + 8);
  target.height = At<std::uint16_t>(request, fields + 10);
  target.x = At<std::int16_t>(request, fields + 12);
  target.y = At<std::int16_t>(request, fields + 14);
  return true;
}

std::optional<Clock::time_point> CoveredAt(const std::vector<Shown>& shown, Clock::time_point since, const Area& area) {
  Clock::time_point last = since;
  // For each row, the earliest request covering the area's full width decides; the answer is the
  // latest such time. A zero-height area returns since.
  for (int row = area.y; row < area.y + area.height; ++row) {
    const auto covers = [&](const Shown& s) {
      const PutImageTarget& t = s.target;
      return s.at >= since && t.x <= area.x && t.x + t.width >= area.x + area.width && t.y <= row &&
             t.y + t.height > row;
    };
    const auto first = std::find_if(shown.begin(), shown.end(), covers);
    if (first == shown.end()) return std::nullopt;
    last = std::max(last, first->at);
  }
  return last;
}

// Example: a strip at y 0, height 10, continues into one at y 10.
bool ContinuesStrip(const PutImageTarget& last, const PutImageTarget& next) {
  return last.drawable == next.drawable && last.x == next.x && last.width == next.width &&
         last.y + last.height == next.y;
}

}  // namespace editor_cost
