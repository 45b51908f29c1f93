// TPicture: one skin picture in its encoded form (a whole BMP file or JFIF stream), decoded
// only when it is drawn into a bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/LinearBitmap.h"

enum class TPictureFormat { None, Bmp, Jpeg };

class TPicture {
 public:
  // A decoded picture may hold no more pixels than this (64 MB of bitmap), whatever its
  // header claims.
  static constexpr int64_t kMaxPixels = int64_t{16} << 20;

  TPicture() = default;
  // Copies take the picture only: the copy's OnChange is its own (empty for a new picture,
  // kept on assignment), and copying fires nothing.
  TPicture(const TPicture& other);
  TPicture& operator=(const TPicture& other);

  // Takes a whole BMP file or JFIF stream (told apart by its signature) and reads its header
  // for the size; raises EPluginError with a clear message for anything truncated, oversized
  // or malformed, leaving the picture as it was. An empty buffer makes an empty picture.
  // Fires OnChange.
  void LoadFromMemory(const uint8_t* data, size_t size);

  TPictureFormat Format() const { return FFormat; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Empty() const { return FFormat == TPictureFormat::None; }

  // Decodes the whole picture into target at pixel (0,0), alpha 0, under target's write lock;
  // target must be at least the picture's size. Raises EPluginError for a stream that turns
  // out damaged.
  void DrawInto(TLinearBitmap& target) const;

  std::function<void()> OnChange;

 private:
  void CopyPictureFrom(const TPicture& other);

  std::vector<uint8_t> FData;
  TPictureFormat FFormat = TPictureFormat::None;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};
