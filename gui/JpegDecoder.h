// TJpegDecoder: decodes a baseline or progressive JFIF stream (greyscale or colour) through
// libjpeg into 0x00RRGGBB pixels. libjpeg's fatal errors and its warnings (a truncated or
// corrupt stream is only a warning to it) come back as EPluginError; libjpeg's own handler,
// which would end the host process, is never reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TJpegDecoder {
 public:
  // Reads the stream's header; raises EPluginError when it is not a readable JPEG. The bytes
  // must outlive the decoder.
  TJpegDecoder(const uint8_t* data, size_t size);
  ~TJpegDecoder();
  TJpegDecoder(const TJpegDecoder&) = delete;
  TJpegDecoder& operator=(const TJpegDecoder&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

  // Writes Height() rows of Width() pixels, row r at pixels + r * stride (top row first),
  // alpha 0. Once per decoder. Raises EPluginError when the stream turns out damaged; rows
  // written before the damage stay.
  void Decode(uint32_t* pixels, int32_t stride);

 private:
  struct TSession;  // libjpeg's state, kept out of this header
  std::unique_ptr<TSession> FSession;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};
