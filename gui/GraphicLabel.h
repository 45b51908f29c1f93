// TGraphicLabel: a fixed caption drawn over whatever lies below it.
#pragma once

#include <string>

#include "gui/GraphicElement.h"

class TGraphicLabel : public TGraphicElement {
 public:
  // 80 by 22, not opaque.
  explicit TGraphicLabel(TForm* parent);

  const std::string& Caption() const { return FCaption; }
  // The same text (exactly) changes nothing.
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);

  void DrawTo(TLinearBitmap& bitmap) override;

 protected:
  void AdjustSize() override;

 private:
  TAlignment FAlignment = TAlignment::LeftJustify;
  std::string FCaption;
};
