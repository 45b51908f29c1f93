/*
 * Keeps a picture's encoded bytes and its size. LoadFromMemory picks the decoder by signature and
 * reads only the header, and DrawInto decodes the stored bytes afresh into the target bitmap each
 * time it is called.
 */
#include "gui/Picture.h"

#include <string>

#include "common/PluginError.h"
#include "gui/BmpDecoder.h"
#include "gui/JpegDecoder.h"

TPicture::TPicture(const TPicture& other) { CopyPictureFrom(other); }

TPicture& TPicture::operator=(const TPicture& other) {
  if (this != &other) CopyPictureFrom(other);
  return *this;
}

void TPicture::CopyPictureFrom(const TPicture& other) {
  FData = other.FData;
  FFormat = other.FFormat;
  FWidth = other.FWidth;
  FHeight = other.FHeight;
}

void TPicture::LoadFromMemory(const uint8_t* data, size_t size) {
  TPictureFormat format = TPictureFormat::None;
  int32_t width = 0, height = 0;
  // A 1- or 2-byte buffer matching neither signature is rejected; size 0 falls through with format
  // None and a size of 0 x 0.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    const TBmpDecoder decoder(data, size);
    format = TPictureFormat::Bmp;
    width = decoder.Width();
    height = decoder.Height();
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    const TJpegDecoder decoder(data, size);
    format = TPictureFormat::Jpeg;
    width = decoder.Width();
    height = decoder.Height();
  } else if (size != 0) {
    throw EPluginError("picture is neither a BMP file nor a JPEG stream");
  }
  // Multiplied in 64 bits, so large header sizes cannot wrap: 5000 x 4000 = 20,000,000 exceeds
  // 16,777,216 and is refused, and the message gives the limit as 16.
  if (int64_t{width} * height > kMaxPixels)
    throw EPluginError("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is larger than the " + std::to_string(kMaxPixels >> 20) + " Mpixel limit");
  FData.assign(data, data + size);
  FFormat = format;
  FWidth = width;
  FHeight = height;
  if (OnChange) OnChange();
}

void TPicture::DrawInto(TLinearBitmap& target) const {
  if (Empty()) return;
  TWriteGuard guard(target.Lock());
  if (target.Width() < FWidth || target.Height() < FHeight)
    throw EPluginError("bitmap of " + std::to_string(target.Width()) + " x " + std::to_string(target.Height()) +
                       " is too small for a picture of " + std::to_string(FWidth) + " x " + std::to_string(FHeight));
  uint32_t* pixels = target.GetBits();
  if (FFormat == TPictureFormat::Bmp)
    TBmpDecoder(FData.data(), FData.size()).Decode(pixels, target.Width());
  else
    TJpegDecoder(FData.data(), FData.size()).Decode(pixels, target.Width());
}
