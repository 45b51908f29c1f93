// TBmpDecoder: reads an uncompressed Windows BMP file (24-bit, or 8-bit with a palette; rows
// bottom-up or top-down) into 0x00RRGGBB pixels. The whole file is checked before a pixel is
// read, so a truncated or malformed file is refused with a clear message instead of being read
// past its end.
#pragma once

#include <cstddef>
#include <cstdint>

class TBmpDecoder {
 public:
  // Reads and checks the headers; raises EPluginError for anything the decoder cannot read
  // wholly from [data, data + size). The bytes must outlive the decoder.
  TBmpDecoder(const uint8_t* data, size_t size);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

  // Writes Height() rows of Width() pixels, row r at pixels + r * stride (top row first),
  // alpha 0.
  void Decode(uint32_t* pixels, int32_t stride) const;

 private:
  const uint8_t* FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FBottomUp = true;
  int32_t FBitsPerPixel = 0;
  size_t FPixelOffset = 0;
  size_t FRowBytes = 0;
  size_t FPaletteOffset = 0;
  uint32_t FPaletteCount = 0;
};
