#include "tests/bench/editor_cost/PutImageRequest.h"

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
  if (bytes < kHeaderBytes + fields - 4) return false;
  target.drawable = At<std::uint32_t>(request, fields);
  target.width = At<std::uint16_t>(request, fields + 8);
  target.height = At<std::uint16_t>(request, fields + 10);
  target.x = At<std::int16_t>(request, fields + 12);
  target.y = At<std::int16_t>(request, fields + 14);
  return true;
}

}  // namespace editor_cost
