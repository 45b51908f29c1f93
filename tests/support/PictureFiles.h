// BMP files and JPEG streams made by the tests from a pixel function.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gui/Picture.h"

// 0x00RRGGBB, or the palette index of an 8-bit BMP.
using TPixelSource = std::function<uint32_t(int32_t x, int32_t y)>;

// 24-bit, or 8-bit with the given palette (0x00RRGGBB entries); rows padded to 32 bits.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, int bitsPerPixel, bool topDown, const TPixelSource& pixel,
                             const std::vector<uint32_t>& palette = {});
std::vector<uint32_t> GreyPalette();

// Baseline (or progressive) JFIF stream at quality 95.
std::vector<uint8_t> MakeJpeg(int32_t width, int32_t height, bool grey, bool progressive, const TPixelSource& pixel);

// A picture loaded from bytes.
TPicture PictureOf(const std::vector<uint8_t>& bytes);
