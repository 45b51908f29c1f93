// TGraphicText: the display text of a parameter with its unit (the readout under a knob),
// taken afresh at every paint, so a change of value only has to mark it dirty.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "gui/GraphicElement.h"
#include "gui/VSTParameterSource.h"

class TGraphicText : public TGraphicElement {
 public:
  // 80 by 22, not opaque.
  explicit TGraphicText(TForm* parent);
  ~TGraphicText() override;

  // Inset of the text on every side; at least 0.
  int32_t Border() const { return FBorder; }
  void SetBorder(int32_t border);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  TVSTParameterSource* ParamSrc() const { return FParamSrc.load(); }
  void SetParamSrc(TVSTParameterSource* source);

  // "Test" while unbound, so a layout can be checked without a plug-in.
  std::string Text() const;
  void DrawTo(TLinearBitmap& bitmap) override;

 private:
  int32_t FBorder = 0;
  TAlignment FAlignment = TAlignment::LeftJustify;
  std::atomic<TVSTParameterSource*> FParamSrc{nullptr};
};
