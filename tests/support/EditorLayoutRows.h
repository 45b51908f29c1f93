// The editor's controls where its layout table puts them (editor/EditorLayout), for the suites
// that press, drag and look at them: one source for the editor and every suite.
#pragma once

#include <stdexcept>
#include <string>

#include "editor/EditorLayout.h"

namespace kestrum::editor_layout {

using EditorLayout::TKind;
using EditorLayout::TRow;

// The model list opens above its button in rows this high, one per model.
constexpr int kPopupRow = 21;

template <typename TMatch>
const TRow& FindRow(const std::string& what, TMatch match) {
  for (int i = 0; i < EditorLayout::kRowCount; ++i)
    if (match(EditorLayout::kRows[i])) return EditorLayout::kRows[i];
  throw std::out_of_range("the editor's layout has no " + what);
}

// The row of a control by its name ("ButtonModel", "GraphicImage2").
inline const TRow& Row(const std::string& name) {
  return FindRow(name, [&](const TRow& row) { return name == row.Name; });
}

// The knob or the readout (TKind::ValueText) of a parameter.
inline const TRow& RowOf(TKind kind, const std::string& param) {
  return FindRow(param, [&](const TRow& row) { return row.Kind == kind && row.Param && param == row.Param; });
}

// A knob's turning point, a button's middle.
inline int CentreX(const TRow& row) { return row.Left + row.Width / 2; }
inline int CentreY(const TRow& row) { return row.Top + row.Height / 2; }

// The top of the model list's first row.
inline int PopupTop() { return Row("ButtonModel").Top - EditorLayout::kModelCount * kPopupRow; }

}  // namespace kestrum::editor_layout
