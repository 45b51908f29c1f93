// PNG captures read back by a decoder of the test's own: chunk checksums, the zlib stream of
// stored blocks and the pixels, across a block boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/PngFile.h"

namespace kestrum::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t BigEndian(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at) << 24 | bytes.at(at + 1) << 16 | bytes.at(at + 2) << 8 | bytes.at(at + 3));
}

// Bit by bit, as the format defines it, apart from the encoder's table.
std::uint32_t ReferenceCrc(const Bytes& bytes, std::size_t first, std::size_t last) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = first; i < last; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The data of a zlib stream made of stored blocks, checking its header, block lengths and Adler-32.
Bytes Inflate(const Bytes& stream, int& blocks) {
  EXPECT_EQ((stream.at(0) * 256 + stream.at(1)) % 31, 0);
  EXPECT_EQ(stream.at(0) & 0x0F, 8) << "deflate";
  Bytes data;
  std::size_t at = 2;
  for (bool last = false; !last; ++blocks) {
    last = (stream.at(at) & 1) != 0;
    EXPECT_EQ(stream.at(at) >> 1, 0) << "a stored block";
    const unsigned length = stream.at(at + 1) | stream.at(at + 2) << 8;
    EXPECT_EQ(length ^ (stream.at(at + 3) | stream.at(at + 4) << 8), 0xFFFFu);
    data.insert(data.end(), stream.begin() + at + 5, stream.begin() + at + 5 + length);
    at += 5 + length;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(BigEndian(stream, at), b << 16 | a);
  EXPECT_EQ(at + 4, stream.size());
  return data;
}

TEST(PngFile, DecodesToTheSamePixelsAcrossStoredBlocks) {
  // 241 rows of 1 + 3 * 97 bytes: 70372 bytes, more than one stored block holds.
  const int width = 97, height = 241;
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i) * 2654435761u);
  const Bytes png = EncodePng(width, height, pixels);

  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<std::string> types;
  std::vector<Bytes> chunks;
  for (std::size_t at = signature.size(); at < png.size(); at += 12 + chunks.back().size()) {
    const std::uint32_t length = BigEndian(png, at);
    types.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
    chunks.emplace_back(png.begin() + at + 8, png.begin() + at + 8 + length);
    EXPECT_EQ(BigEndian(png, at + 8 + length), ReferenceCrc(png, at + 4, at + 8 + length)) << types.back();
  }
  ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[0], (Bytes{0, 0, 0, 97, 0, 0, 0, 241, 8, 2, 0, 0, 0}));  // 8-bit RGB, not interlaced

  int blocks = 0;
  const Bytes raw = Inflate(chunks[1], blocks);
  EXPECT_EQ(blocks, 2);
  ASSERT_EQ(raw.size(), static_cast<std::size_t>(height * (1 + 3 * width)));
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * (1 + 3 * width);
    ASSERT_EQ(raw[row], 0) << "no filter, row " << y;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = raw[row + 1 + 3 * x] << 16 | raw[row + 2 + 3 * x] << 8 | raw[row + 3 + 3 * x];
      ASSERT_EQ(rgb, pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu) << x << "," << y;
    }
  }
}

TEST(PngFile, RefusesImpossibleImagesAndUnwritablePaths) {
  EXPECT_THROW(EncodePng(0, 1, {}), HostError);
  EXPECT_THROW(EncodePng(2, 2, {1, 2, 3}), HostError);
  try {
    WritePng("no-such-directory/capture.png", 1, 1, {0});
    ADD_FAILURE() << "wrote into a missing directory";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("no-such-directory/capture.png"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace kestrum::host
