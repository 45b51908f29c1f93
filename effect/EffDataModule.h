// TEffectDataModule: the library-wide data shared read-only by every effect instance and its
// editor (the skin pictures). Created when the library is loaded, released when it is unloaded.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/GraphicContainer.h"
#include "params/VSTDataModule.h"

class TEffectDataModule : public TLibraryDataModule {
 public:
  // Reads each embedded picture's header only: the pixels are decoded on first use
  // (GetBitmap), once per library load. Raises EPluginError for a damaged picture.
  TEffectDataModule();
  ~TEffectDataModule() override;
  TEffectDataModule(const TEffectDataModule&) = delete;
  TEffectDataModule& operator=(const TEffectDataModule&) = delete;

  // The pictures in the order of the accessors below.
  enum TPictureIndex : int32_t {
    kKnobImage, kKnobImageAlpha, kGoldKnob, kGreenKnob, kRedKnob, kSmallKnobAlpha, kGUIBack,
    kCPRBack, kPictureCount
  };
  TGraphicContainer& Picture(TPictureIndex index) { return FPictures[index]; }

  // The big knob (120 frames of 65 x 65) and its alpha.
  TGraphicContainer& KnobImage() { return FPictures[kKnobImage]; }
  TGraphicContainer& KnobImageAlpha() { return FPictures[kKnobImageAlpha]; }
  // The small knobs (60 frames of 44 x 44 each) and the alpha they share.
  TGraphicContainer& GoldKnob() { return FPictures[kGoldKnob]; }
  TGraphicContainer& GreenKnob() { return FPictures[kGreenKnob]; }
  TGraphicContainer& RedKnob() { return FPictures[kRedKnob]; }
  TGraphicContainer& SmallKnobAlpha() { return FPictures[kSmallKnobAlpha]; }
  // The editor's background (530 x 340) and its information panel (530 x 280).
  TGraphicContainer& GUIBack() { return FPictures[kGUIBack]; }
  TGraphicContainer& CPRBack() { return FPictures[kCPRBack]; }

  // The library's module while it is loaded (the latest one made), else null. Editor windows
  // take their pictures from it.
  static TEffectDataModule* Shared() { return FShared.load(); }

 private:
  TGraphicContainer FPictures[kPictureCount];
  static std::atomic<TEffectDataModule*> FShared;
};
