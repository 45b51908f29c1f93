// Fuzz target: any bytes as a skin picture. A BMP file or JPEG stream that is refused must be
// refused with EPluginError, never by reading or writing out of bounds (AddressSanitizer
// watches); one that is taken decodes into a bitmap of exactly its size with alpha 0.
#include <cstddef>
#include <cstdint>

#include "common/PluginError.h"
#include "gui/Picture.h"
#include "tests/fuzz/FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPicture picture;
  try {
    picture.LoadFromMemory(data, size);
  } catch (const EPluginError&) {
    return 0;
  }
  FUZZ_CHECK(int64_t{picture.Width()} * picture.Height() <= TPicture::kMaxPixels, "a picture past the pixel limit was taken");
  TLinearBitmap bitmap(picture.Width(), picture.Height());
  try {
    picture.DrawInto(bitmap);
  } catch (const EPluginError&) {
    return 0;
  }
  const TPixel* pixels = bitmap.GetBits();
  const size_t count = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
  for (size_t i = 0; i < count; ++i) FUZZ_CHECK(pixels[i] >> 24 == 0, "a decoded pixel has alpha");
  return 0;
}
