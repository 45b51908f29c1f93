// TGdiCanvas: the Windows drawing surface, GDI on a bitmap's memory device context. Pens,
// brushes and fonts are made when a drawing call first needs them and deleted when the
// setting changes or the device context goes; every one is counted in TSystemObjectCount.
#pragma once

#include <cstdint>
#include <string>

#include "gui/BitmapCanvas.h"

class TGdiCanvas final : public TBitmapCanvas {
 public:
  TGdiCanvas() = default;
  ~TGdiCanvas() override;
  TGdiCanvas(const TGdiCanvas&) = delete;
  TGdiCanvas& operator=(const TGdiCanvas&) = delete;

  // Binds the surface to a device context (null: none), first taking back from the old one
  // what the surface had selected into it. Without one every drawing call does nothing.
  void Attach(void* dc);

  TSysDeviceContext Handle() const override { return FDc; }
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void TextAt(int32_t x, int32_t y, const std::string& text) override;
  void TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                const std::string& text) override;
  TTextSize TextExtent(const std::string& text) override;

 protected:
  void PenChanged() override;
  void BrushChanged() override;
  void FontChanged() override;

 private:
  // One object selected into the device context, with what it replaced there.
  struct TSelected {
    void* Object = nullptr;
    void* Original = nullptr;
    bool Made = false;  // ours to delete (stock objects are not)
  };
  template <typename TMake>
  bool Use(TSelected& slot, TSystemObjectKind kind, TMake make);
  void Release(TSelected& slot, TSystemObjectKind kind);
  bool UsePen();
  bool UseBrush();
  bool UseTextSettings();

  void* FDc = nullptr;
  TSelected FPenObject;
  TSelected FBrushObject;
  TSelected FFontObject;
};
