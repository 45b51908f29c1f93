// Screen captures as PNG files any viewer opens: 8-bit RGB, written without a compression library
// (the Windows build has none), so the image data sits in uncompressed deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::host {

// The file's bytes for pixels given as 0x00RRGGBB, row by row from the top (the top byte is
// ignored). Throws HostError for an empty image or a pixel count that is not width * height.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels);

// Encodes as EncodePng does and writes the file; throws HostError naming the path when it
// cannot be written.
void WritePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels);

}  // namespace kestrum::host
