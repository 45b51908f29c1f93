#include "host/PngFile.h"

#include <algorithm>
#include <array>

#include "host/HostError.h"
#include "host/PresetFile.h"

namespace kestrum::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The most an uncompressed deflate block can carry: its length field has 16 bits.
constexpr std::size_t kStoredBlockLimit = 65535;

const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int bit = 0; bit < 8; ++bit) {
        c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      entries[n] = c;
    }
    return entries;
  }();
  return table;
}

std::uint32_t crc32(Bytes::const_iterator first, Bytes::const_iterator last) {
  const auto& table = crcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (; first != last; ++first) {
    c = table[(c ^ *first) & 0xFFu] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(const Bytes& data) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

void putBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void putChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the type and the data, not the length.
  putBigEndian(out, crc32(out.begin() + static_cast<std::ptrdiff_t>(typeStart), out.end()));
}

// Each row behind a filter byte of 0 (none), then the red, green and blue bytes of each pixel.
Bytes scanlines(int width, int height, const std::vector<std::uint32_t>& pixels) {
  Bytes raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  auto pixel = pixels.begin();
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x, ++pixel) {
      raw.push_back(static_cast<std::uint8_t>(*pixel >> 16));
      raw.push_back(static_cast<std::uint8_t>(*pixel >> 8));
      raw.push_back(static_cast<std::uint8_t>(*pixel));
    }
  }
  return raw;
}

// A zlib stream of stored blocks: header, blocks, then the Adler-32 of the data.
Bytes storedZlib(const Bytes& raw) {
  Bytes out = {0x78, 0x01};  // deflate with a 32 KiB window; the pair is a multiple of 31
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min(kStoredBlockLimit, raw.size() - offset);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored), padded to the byte
    const auto length16 = static_cast<std::uint16_t>(length);
    const auto complement = static_cast<std::uint16_t>(~length16);
    out.insert(out.end(), {static_cast<std::uint8_t>(length16), static_cast<std::uint8_t>(length16 >> 8),
                           static_cast<std::uint8_t>(complement), static_cast<std::uint8_t>(complement >> 8)});
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
               raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  putBigEndian(out, adler32(raw));
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0) {
    throw HostError("cannot make a PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw HostError("a " + std::to_string(width) + " x " + std::to_string(height) + " PNG needs that many pixels, not " +
                    std::to_string(pixels.size()));
  }
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits per sample, truecolour (RGB), deflate, adaptive filtering, not interlaced.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", storedZlib(scanlines(width, height, pixels)));
  putChunk(png, "IEND", {});
  return png;
}

void WritePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  writeFileBytes(path, EncodePng(width, height, pixels));
}

}  // namespace kestrum::host
