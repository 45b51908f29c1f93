/*
 * Checks a BMP in the constructor and decodes it in Decode. The constructor tests every header
 * field, offset and size against the buffer, then keeps the geometry, palette place, row stride
 * and row order. Decode reads rows through those fields with no checks of its own, turning
 * bottom-up rows top-down and 24-bit or palette pixels into 0x00RRGGBB.
 */
#include "gui/BmpDecoder.h"

#include <string>

#include "common/LittleEndian.h"
#include "common/PluginError.h"
#include "common/RoundUp.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER; the V4 and V5 headers extend it
constexpr uint32_t kUncompressed = 0;      // BI_RGB

[[noreturn]] void Refuse(const std::string& why) { throw EPluginError("BMP picture: " + why); }

// A 16-bit little-endian value.
uint32_t LoadHalf(const uint8_t* cell) { return cell[0] | (static_cast<uint32_t>(cell[1]) << 8); }

}  // namespace

TBmpDecoder::TBmpDecoder(const uint8_t* data, size_t size) : FData(data) {
  using LittleEndian::LoadInt;
  using LittleEndian::LoadWord;
  // 54 bytes at least, so the size subtraction below cannot wrap.
  if (size < kFileHeaderBytes + kInfoHeaderBytes) Refuse("file truncated in its header");
  if (data[0] != 'B' || data[1] != 'M') Refuse("no BM signature");
  const uint8_t* info = data + kFileHeaderBytes;
  // The header's own size, not the 40-byte minimum, places the palette, so larger headers' extra
  // fields are skipped.
  const uint32_t infoBytes = LoadWord(info);
  // The old 12-byte OS/2 header has 16-bit sizes; nothing we ship uses it.
  if (infoBytes < kInfoHeaderBytes) Refuse("unsupported header of " + std::to_string(infoBytes) + " bytes");
  if (infoBytes > size - kFileHeaderBytes) Refuse("file truncated in its header");

  const int32_t width = LoadInt(info + 4);
  const int32_t height = LoadInt(info + 8);
  // Bit count at offset 14, planes at 12.
  FBitsPerPixel = static_cast<int32_t>(LoadHalf(info + 14));
  if (LoadHalf(info + 12) != 1) Refuse("planes must be 1");
  if (FBitsPerPixel != 24 && FBitsPerPixel != 8)
    Refuse(std::to_string(FBitsPerPixel) + " bits per pixel (24 and 8 are read)");
  if (LoadWord(info + 16) != kUncompressed) Refuse("compressed pixels are not read");
  // INT32_MIN has no positive counterpart; a top-down height is stored negative.
  if (width <= 0 || height == 0 || height == INT32_MIN) Refuse("no pixels");
  FWidth = width;
  FBottomUp = height > 0;
  FHeight = FBottomUp ? height : -height;

  FPaletteOffset = kFileHeaderBytes + infoBytes;
  if (FBitsPerPixel == 8) {
    // Colours used, at offset 32; 0 means the full 256.
    const uint32_t used = LoadWord(info + 32);
    FPaletteCount = used == 0 ? 256 : used;
    if (FPaletteCount > 256) Refuse("palette of " + std::to_string(FPaletteCount) + " colours");
  }
  // Without a palette, FPaletteCount stays 0 and paletteEnd is the header's end. An 8-bit file
  // with a 40-byte header and 256 colours gives 14 + 40 + 1024 = 1078.
  const size_t paletteEnd = FPaletteOffset + size_t{4} * FPaletteCount;

  // bfOffBits, at offset 10 of the file header.
  FPixelOffset = LoadWord(data + 10);
  if (FPixelOffset < paletteEnd) Refuse("pixels overlap the headers or the palette");
  if (FPixelOffset > size) Refuse("file truncated before its pixels");
  // Rows are padded to whole 32-bit words. Compared row by row so that no product can overflow.
  const uint64_t rowBytes = RoundUp<uint64_t>(static_cast<uint64_t>(FWidth) * FBitsPerPixel, 32) / 8;
  const uint64_t pixelBytes = size - FPixelOffset;
  // The first test also refuses an empty pixel area. rowBytes is at least 4, so the division never
  // divides by zero.
  if (rowBytes > pixelBytes || static_cast<uint64_t>(FHeight) > pixelBytes / rowBytes)
    Refuse("file truncated in its pixels");
  FRowBytes = static_cast<size_t>(rowBytes);
}

void TBmpDecoder::Decode(uint32_t* pixels, int32_t stride) const {
  // Indices past the palette's end read black, as they do in Windows.
  uint32_t palette[256] = {};
  // Entries are blue, green, red, reserved: as a little-endian word masked to 24 bits, they are
  // already 0x00RRGGBB.
  for (uint32_t i = 0; i < FPaletteCount; ++i) palette[i] = LittleEndian::LoadWord(FData + FPaletteOffset + 4 * i) & 0xFFFFFF;

  for (int32_t row = 0; row < FHeight; ++row) {
    // Bottom-up files store the picture's last row first.
    const int32_t fileRow = FBottomUp ? FHeight - 1 - row : row;
    const uint8_t* in = FData + FPixelOffset + static_cast<size_t>(fileRow) * FRowBytes;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(row) * stride;
    if (FBitsPerPixel == 24) {
      for (int32_t x = 0; x < FWidth; ++x, in += 3)
        out[x] = in[0] | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16);
    } else {
      // A byte index is 0 to 255, always inside the 256-entry table.
      for (int32_t x = 0; x < FWidth; ++x) out[x] = palette[in[x]];
    }
  }
}
