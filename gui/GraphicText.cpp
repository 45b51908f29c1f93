/*
 * Shows a bound parameter's value text and its unit label, read afresh on every paint. The element
 * registers with the parameter source's hub through Rewatch, and each notification about the value
 * or the source only marks it dirty, so DrawTo picks up the current text. The destructor
 * unregisters from whatever source is still held.
 */
#include "gui/GraphicText.h"

#include <algorithm>

#include "gui/HubWatch.h"

TGraphicText::TGraphicText(TForm* parent) : TGraphicElement(parent) { SetBounds(Left(), Top(), 80, 22); }

TGraphicText::~TGraphicText() { Unwatch(this, FParamSrc); }

void TGraphicText::SetBorder(int32_t border) {
  border = std::max(border, 0);
  if (border == FBorder) return;
  FBorder = border;
  Redraw();
}

void TGraphicText::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  Redraw();
}

void TGraphicText::SetParamSrc(TVSTParameterSource* source) {
  // Any thread: value changes come from the host's automation and audio threads too.
  const bool changed = Rewatch(this, FParamSrc, source, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    if (ev == gneDisposing) FParamSrc = nullptr;  // its hub is being torn down: no unregistering
    if (ev == gneDisposing || ev == gneParamChanged || ev == gneParamSourceChanged) Redraw();
  });
  if (changed) Redraw();
}

std::string TGraphicText::Text() const {
  TVSTParameterSource* source = ParamSrc();
  TVSTParameter* param = source ? source->Param() : nullptr;
  if (!param) return "Test";
  std::string text = param->StrValue().str();
  // The unit is appended after a space only when there is one: value "-6.0" with label "dB" gives
  // "-6.0 dB".
  if (!param->DisplayLabel().empty()) text += " " + param->DisplayLabel();
  return text;
}

void TGraphicText::DrawTo(TLinearBitmap& bitmap) {
  const std::string text = Text();
  TBitmapCanvas& surface = bitmap.Canvas();
  surface.SetFont(Font());
  const TTextSize size = surface.TextExtent(text);
  const int32_t x = AlignedTextLeft(FAlignment, TCentring::Down, Width(), size.Width, FBorder);
  surface.SetBrush({surface.Brush().Color, TBrushStyle::Clear});
  // The text is inset by the border on every side and centred vertically: a height of 22 and a
  // text height of 14 put it at y 4.
  surface.TextRect(FBorder, FBorder, Width() - FBorder, Height() - FBorder, x, (Height() - size.Height) / 2, text);
}
