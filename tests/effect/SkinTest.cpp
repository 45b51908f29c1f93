// The embedded skin as the editor gets it: every picture decodes to its size and frame grid,
// and every knob frame, through its alpha picture, covers at its centre and lets the plate
// show through at its corners (so a knob never drags a square of its own background along).
#include <gtest/gtest.h>

#include "effect/EffDataModule.h"

namespace {

using TIndex = TEffectDataModule::TPictureIndex;

struct TListedPicture {
  TIndex Index;
  const char* Name;
  TPictureFormat Format;
  int32_t Width, Height;
  int32_t FramesX, FramesY;  // 0: not a filmstrip (an alpha or a whole-picture background)
};

const TListedPicture kListed[] = {
    {TEffectDataModule::kKnobImage, "KnobImage", TPictureFormat::Bmp, 650, 780, 10, 12},
    {TEffectDataModule::kKnobImageAlpha, "KnobImageAlpha", TPictureFormat::Bmp, 650, 780, 0, 0},
    {TEffectDataModule::kGoldKnob, "GoldKnob", TPictureFormat::Jpeg, 440, 264, 10, 6},
    {TEffectDataModule::kGreenKnob, "GreenKnob", TPictureFormat::Jpeg, 440, 264, 10, 6},
    {TEffectDataModule::kRedKnob, "RedKnob", TPictureFormat::Jpeg, 440, 264, 10, 6},
    {TEffectDataModule::kSmallKnobAlpha, "SmallKnobAlpha", TPictureFormat::Jpeg, 440, 264, 0, 0},
    {TEffectDataModule::kGUIBack, "GUIBack", TPictureFormat::Jpeg, 530, 340, 0, 0},
    {TEffectDataModule::kCPRBack, "CPRBack", TPictureFormat::Jpeg, 530, 280, 0, 0},
};

uint32_t AlphaAt(const TPixel* bits, int32_t stride, int32_t x, int32_t y) { return bits[y * stride + x] >> 24; }

}  // namespace

TEST(SkinTest, EveryPictureDecodesToItsListedSizeAndFrameGrid) {
  TEffectDataModule skin;
  for (const TListedPicture& listed : kListed) {
    SCOPED_TRACE(listed.Name);
    TGraphicContainer& container = skin.Picture(listed.Index);
    EXPECT_EQ(container.Picture().Format(), listed.Format);
    TLinearBitmap* bitmap = container.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), listed.Width);
    EXPECT_EQ(bitmap->Height(), listed.Height);
    if (listed.FramesX == 0) continue;
    EXPECT_EQ(container.ImageCountX(), listed.FramesX);
    EXPECT_EQ(container.ImageCountY(), listed.FramesY);
    EXPECT_EQ(container.Width() * listed.FramesX, listed.Width);
    EXPECT_EQ(container.Height() * listed.FramesY, listed.Height);
  }
}

TEST(SkinTest, EveryKnobFrameCoversItsCentreAndShowsThroughAtItsCorners) {
  TEffectDataModule skin;
  for (TGraphicContainer* knob : {&skin.KnobImage(), &skin.GoldKnob(), &skin.GreenKnob(), &skin.RedKnob()}) {
    TLinearBitmap& bitmap = *knob->GetBitmap();
    const TPixel* bits = bitmap.GetBits();
    const int32_t w = knob->Width(), h = knob->Height();
    for (int32_t frame = 0; frame < knob->ImageCount(); ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " of a " + std::to_string(w) + "-pixel knob");
      const int32_t left = frame % knob->ImageCountX() * w, top = frame / knob->ImageCountX() * h;
      EXPECT_EQ(AlphaAt(bits, bitmap.Width(), left + w / 2, top + h / 2), 0u);
      for (int32_t x : {left, left + w - 1})
        for (int32_t y : {top, top + h - 1}) ASSERT_EQ(AlphaAt(bits, bitmap.Width(), x, y), 255u);
    }
  }
}
