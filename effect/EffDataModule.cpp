#include "effect/EffDataModule.h"

#include "effect/SkinFiles.h"

namespace {

using TIndex = TEffectDataModule::TPictureIndex;
constexpr TIndex kNoAlpha = TEffectDataModule::kPictureCount;

// One row per skin picture, in the module's order: its file, the size of one frame and the
// picture whose blue byte gives its alpha.
struct TSkinPictureRow {
  const TEmbeddedFile& File;
  int32_t FrameWidth;
  int32_t FrameHeight;
  TIndex Alpha;
};

const TSkinPictureRow kSkinPictures[TEffectDataModule::kPictureCount] = {
    {EmbeddedKnobImage, 65, 65, TEffectDataModule::kKnobImageAlpha},
    {EmbeddedKnobImageAlpha, 65, 65, kNoAlpha},
    {EmbeddedGoldKnob, 44, 44, TEffectDataModule::kSmallKnobAlpha},
    {EmbeddedGreenKnob, 44, 44, TEffectDataModule::kSmallKnobAlpha},
    {EmbeddedRedKnob, 44, 44, TEffectDataModule::kSmallKnobAlpha},
    {EmbeddedSmallKnobAlpha, 64, 64, kNoAlpha},
    {EmbeddedGUIBack, 64, 64, kNoAlpha},
    {EmbeddedCPRBack, 64, 64, kNoAlpha},
};

}  // namespace

std::atomic<TEffectDataModule*> TEffectDataModule::FShared{nullptr};

TEffectDataModule::TEffectDataModule() {
  for (int32_t i = 0; i < kPictureCount; ++i) {
    const TSkinPictureRow& row = kSkinPictures[i];
    TGraphicContainer& container = FPictures[i];
    // No one else sees the module yet, so the picture may be loaded in place.
    container.Picture().LoadFromMemory(row.File.Data, row.File.Size);
    container.SetWidth(row.FrameWidth);
    container.SetHeight(row.FrameHeight);
    if (row.Alpha != kNoAlpha) container.SetAlpha(&FPictures[row.Alpha]);
  }
  FShared = this;
}

TEffectDataModule::~TEffectDataModule() {
  TEffectDataModule* self = this;
  FShared.compare_exchange_strong(self, nullptr);
}
