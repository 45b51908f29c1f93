/*
 * Builds picture files in memory from a pixel function: MakeBmp writes a BMP's two headers,
 * optional palette and padded rows itself, MakeJpeg has libjpeg compress row by row into a memory
 * buffer, and PictureOf loads either through TPicture.
 */
#include "tests/support/PictureFiles.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "common/LittleEndian.h"
#include "common/RoundUp.h"

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, int bitsPerPixel, bool topDown, const TPixelSource& pixel,
                             const std::vector<uint32_t>& palette) {
  // Bits per row rounded up to 32, then bytes: width 5 at 24 bits gives 120 bits, 128, so 16
  // bytes; at 8 bits 40 bits, 64, so 8 bytes.
  const uint32_t rowBytes = RoundUp<uint32_t>(static_cast<uint32_t>(width) * bitsPerPixel, 32) / 8;
  // The 14-byte file header and 40-byte info header, then 4 bytes per palette entry: 54 + 1024
  // with GreyPalette.
  const uint32_t pixelOffset = 54 + 4 * static_cast<uint32_t>(palette.size());
  std::vector<uint8_t> file(pixelOffset + rowBytes * static_cast<uint32_t>(height), 0);
  file[0] = 'B';
  file[1] = 'M';
  LittleEndian::StoreWord(&file[2], static_cast<uint32_t>(file.size()));
  LittleEndian::StoreWord(&file[10], pixelOffset);
  LittleEndian::StoreWord(&file[14], 40);
  LittleEndian::StoreInt(&file[18], width);
  // A negative height marks rows stored top row first; the zeroed bytes leave compression off.
  LittleEndian::StoreInt(&file[22], topDown ? -height : height);
  file[26] = 1;
  file[28] = static_cast<uint8_t>(bitsPerPixel);
  LittleEndian::StoreWord(&file[46], static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) LittleEndian::StoreWord(&file[54 + 4 * i], palette[i]);
  for (int32_t y = 0; y < height; ++y) {
    // Bottom-up files store picture row y at height - 1 - y: with height 4, row 0 goes last.
    uint8_t* row = &file[pixelOffset + rowBytes * static_cast<uint32_t>(topDown ? y : height - 1 - y)];
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t value = pixel(x, y);
      if (bitsPerPixel == 8) {
        row[x] = static_cast<uint8_t>(value);
      } else {
        // Byte c takes bits 8c and up, so 0x112233 is stored 33 22 11, BMP's blue-green-red order.
        for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(value >> (8 * c));
      }
    }
  }
  return file;
}

std::vector<uint32_t> GreyPalette() {
  std::vector<uint32_t> palette(256);
  // Entry i is i in each of red, green and blue: 0x80 gives 0x808080.
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101;
  return palette;
}

std::vector<uint8_t> MakeJpeg(int32_t width, int32_t height, bool grey, bool progressive, const TPixelSource& pixel) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer; it is copied out below, then freed with std::free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * info.input_components);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t value = pixel(x, y);
      if (grey) {
        row[x] = static_cast<JSAMPLE>(value);
      } else {
        // Red first: shifts 16, 8, 0, so 0x112233 gives 11 22 33.
        for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<JSAMPLE>(value >> (16 - 8 * c));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> stream(buffer, buffer + size);
  std::free(buffer);
  return stream;
}

TPicture PictureOf(const std::vector<uint8_t>& bytes) {
  TPicture picture;
  picture.LoadFromMemory(bytes.data(), bytes.size());
  return picture;
}
