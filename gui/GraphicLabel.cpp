/*
 * Draws one caption in the element's font with a clear brush, so the background shows around the
 * glyphs; each setter repaints only when its value actually changes.
 */
#include "gui/GraphicLabel.h"

TGraphicLabel::TGraphicLabel(TForm* parent) : TGraphicElement(parent) { SetBounds(Left(), Top(), 80, 22); }

void TGraphicLabel::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  AdjustSize();
  Redraw();
}

void TGraphicLabel::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  Redraw();
}

// The caption keeps the size it was given; a new text only needs painting.
void TGraphicLabel::AdjustSize() {
  if (AutoSize()) Redraw();
}

void TGraphicLabel::DrawTo(TLinearBitmap& bitmap) {
  TBitmapCanvas& surface = bitmap.Canvas();
  surface.SetFont(Font());
  // The left edge follows from the alignment, the box width and the measured caption width, with
  // no inset; the text sits at y 0, clipped to the element.
  const int32_t x = AlignedTextLeft(FAlignment, TCentring::Up, Width(), surface.TextExtent(FCaption).Width, 0);
  surface.SetBrush({surface.Brush().Color, TBrushStyle::Clear});
  surface.TextRect(0, 0, Width(), Height(), x, 0, FCaption);
}
