// The editor's layout: every control of the window, in creation order (later ones lie above
// earlier ones), with its place, size, picture, parameter and part. The window is built by
// reading this table; nothing about a single control is spelled out in code.
#pragma once

#include <cstdint>

#include "common/SaturationModelNames.h"
#include "effect/EditorSize.h"

namespace EditorLayout {

constexpr int32_t kClientWidth = kEditorWidth;
constexpr int32_t kClientHeight = kEditorHeight;

// What a row makes.
enum class TKind {
  Canvas,         // the background everything else is drawn on
  Knob,           // a skinned knob bound to Param
  ValueText,      // the readout of Param, under its knob
  ModelSelector,  // the popup button choosing the saturation model
  ProgramButton,  // "Xchg", "Copy", "Reset": compare-slot actions
  Label,          // fixed text
  ClickArea,      // an invisible area that shows the information panel
  InfoPanel,      // the information panel, hidden until the click area is pressed
};

// The skin picture a row shows.
enum class TSkinPicture { None, GUIBack, KnobImage, RedKnob, GoldKnob, GreenKnob, CPRBack };

enum class TProgramAction { None, Exchange, Copy, Reset };

struct TRow {
  const char* Name;
  TKind Kind;
  int32_t Left, Top, Width, Height;
  TSkinPicture Picture;
  const char* Param;  // the parameter's name, for knobs and value texts
  int32_t StepFast;   // knobs: value units per pixel of a drag
  const char* Text;   // a program button's value, a label's caption
  TProgramAction Action;
};

extern const TRow kRows[];
extern const int32_t kRowCount;

// The saturation models in the selector's order: the index is the model number.
inline constexpr const auto& kModelNames = SaturationModelNames::kNames;
constexpr int32_t kModelCount = SaturationModelNames::kCount;

}  // namespace EditorLayout
