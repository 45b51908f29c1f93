/*
 * Implements the GDI surface with three slots: pen, brush and font. Each slot holds at most one
 * object selected into the attached device context. Use fills an empty slot on the first drawing
 * call that needs it. Release empties a slot when its setting changes, on Attach and from the
 * destructor: it puts the replaced object back into the context and deletes the slot's object if
 * it was created here. A failed creation throws EPluginError, and with no context attached every
 * drawing call returns without touching GDI.
 */
#include "gui/GdiCanvas.h"

#include <windows.h>

#include <utility>

#include "common/PluginError.h"

namespace {

HDC DcOf(void* dc) { return static_cast<HDC>(dc); }

// For example, Fail("CreatePen ()") throws with the message "CreatePen () returned error in
// GdiCanvas".
[[noreturn]] void Fail(const char* call) { throw EPluginError(std::string(call) + " returned error in GdiCanvas"); }

}  // namespace

TGdiCanvas::~TGdiCanvas() { Attach(nullptr); }

void TGdiCanvas::Attach(void* dc) {
  // The same context keeps its slots selected and valid, so nothing is released.
  if (dc == FDc) return;
  // These run while FDc still names the old context, so the original objects go back into that
  // context and not into the new one.
  Release(FPenObject, TSystemObjectKind::Pen);
  Release(FBrushObject, TSystemObjectKind::Brush);
  Release(FFontObject, TSystemObjectKind::Font);
  FDc = dc;
  // R2_COPYPEN makes a line's pixels take the pen colour outright instead of mixing with what is
  // below.
  if (FDc) SetROP2(DcOf(FDc), R2_COPYPEN);
}

void TGdiCanvas::Release(TSelected& slot, TSystemObjectKind kind) {
  if (!slot.Object) return;
  // An object still selected into a device context cannot be deleted.
  if (FDc && slot.Original) SelectObject(DcOf(FDc), static_cast<HGDIOBJ>(slot.Original));
  // Stock objects from GetStockObject are only deselected; they are never deleted or counted.
  if (slot.Made) {
    DeleteObject(static_cast<HGDIOBJ>(slot.Object));
    TSystemObjectCount::Deleted(kind);
  }
  slot = TSelected();
}

// make() answers the object for the current setting and whether we made it (or it is stock).
template <typename TMake>
bool TGdiCanvas::Use(TSelected& slot, TSystemObjectKind kind, TMake make) {
  if (!FDc) return false;
  // A filled slot still matches the setting, because each change handler empties its own slot.
  if (slot.Object) return true;
  const std::pair<HGDIOBJ, bool> made = make();
  // Only created objects are counted, matching the Deleted call in Release, so stock objects leave
  // the count unchanged.
  if (made.second) TSystemObjectCount::Made(kind);
  slot.Object = made.first;
  slot.Made = made.second;
  // SelectObject answers the object it replaced, which Release selects back before deleting ours.
  slot.Original = SelectObject(DcOf(FDc), made.first);
  return true;
}

bool TGdiCanvas::UsePen() {
  return Use(FPenObject, TSystemObjectKind::Pen, [this]() -> std::pair<HGDIOBJ, bool> {
    // A clear pen becomes the stock null pen, so Rectangle draws its fill with no outline.
    if (Pen().Style == TPenStyle::Clear) return {GetStockObject(NULL_PEN), false};
    HPEN pen = CreatePen(PS_SOLID, Pen().Width, Pen().Color);
    if (!pen) Fail("CreatePen ()");
    return {pen, true};
  });
}

bool TGdiCanvas::UseBrush() {
  return Use(FBrushObject, TSystemObjectKind::Brush, [this]() -> std::pair<HGDIOBJ, bool> {
    if (Brush().Style == TBrushStyle::Clear) return {GetStockObject(NULL_BRUSH), false};
    HBRUSH brush = CreateSolidBrush(Brush().Color);
    if (!brush) Fail("CreateSolidBrush ()");
    return {brush, true};
  });
}

// The font, its colour, and behind the text the brush's colour or nothing.
bool TGdiCanvas::UseTextSettings() {
  const bool ready = Use(FFontObject, TSystemObjectKind::Font, [this]() -> std::pair<HGDIOBJ, bool> {
    // Width 0 lets GDI choose the width for the height; only the height, weight and face name come
    // from the setting.
    HFONT font = CreateFontA(Font().Height, 0, 0, 0, Font().Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Font().Name.c_str());
    if (!font) Fail("CreateFont ()");
    return {font, true};
  });
  if (!ready) return false;
  const HDC dc = DcOf(FDc);
  // These are applied on every call rather than kept with the font slot, so they follow a brush
  // change that leaves the font selected.
  SetTextColor(dc, Font().Color);
  if (Brush().Style == TBrushStyle::Solid) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, Brush().Color);
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
  return true;
}

// Each change empties only its own slot; the next drawing call that needs it makes the new object.
void TGdiCanvas::PenChanged() { Release(FPenObject, TSystemObjectKind::Pen); }
void TGdiCanvas::BrushChanged() { Release(FBrushObject, TSystemObjectKind::Brush); }
void TGdiCanvas::FontChanged() { Release(FFontObject, TSystemObjectKind::Font); }

void TGdiCanvas::MoveTo(int32_t x, int32_t y) {
  // Moving needs no pen, only a context.
  if (FDc) MoveToEx(DcOf(FDc), x, y, nullptr);
}

void TGdiCanvas::LineTo(int32_t x, int32_t y) {
  if (UsePen()) ::LineTo(DcOf(FDc), x, y);
}

void TGdiCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (UsePen() && UseBrush()) ::Rectangle(DcOf(FDc), left, top, right, bottom);
}

void TGdiCanvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // With a clear brush nothing is filled at all; no null brush is selected.
  if (Brush().Style == TBrushStyle::Clear || !UseBrush()) return;
  const RECT rect = {left, top, right, bottom};
  ::FillRect(DcOf(FDc), &rect, static_cast<HBRUSH>(FBrushObject.Object));
}

void TGdiCanvas::TextAt(int32_t x, int32_t y, const std::string& text) {
  if (UseTextSettings()) TextOutA(DcOf(FDc), x, y, text.data(), static_cast<int>(text.size()));
}

void TGdiCanvas::TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                          const std::string& text) {
  if (!UseTextSettings()) return;
  const RECT rect = {left, top, right, bottom};
  // ETO_OPAQUE fills the rectangle with the background colour UseTextSettings set, and ETO_CLIPPED
  // keeps the glyphs inside it.
  const UINT options = ETO_CLIPPED | (Brush().Style == TBrushStyle::Solid ? ETO_OPAQUE : 0);
  ExtTextOutA(DcOf(FDc), x, y, options, &rect, text.data(), static_cast<UINT>(text.size()), nullptr);
}

TTextSize TGdiCanvas::TextExtent(const std::string& text) {
  SIZE size = {0, 0};
  // Without a context the size stays 0 by 0.
  if (UseTextSettings()) GetTextExtentPoint32A(DcOf(FDc), text.data(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}
