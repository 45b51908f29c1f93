// The skin pictures of skin/, embedded in the binary at build time (cmake/EmbedFiles.cmake):
// each file's bytes exactly as committed, a BMP file or a JFIF stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct TEmbeddedFile {
  const uint8_t* Data;
  size_t Size;
};

extern const TEmbeddedFile EmbeddedKnobImage;
extern const TEmbeddedFile EmbeddedKnobImageAlpha;
extern const TEmbeddedFile EmbeddedGoldKnob;
extern const TEmbeddedFile EmbeddedGreenKnob;
extern const TEmbeddedFile EmbeddedRedKnob;
extern const TEmbeddedFile EmbeddedSmallKnobAlpha;
extern const TEmbeddedFile EmbeddedGUIBack;
extern const TEmbeddedFile EmbeddedCPRBack;
