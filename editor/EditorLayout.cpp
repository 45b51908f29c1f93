/*
 * Defines the editor's control table and its length. Three constexpr helpers fill in the fields
 * that are fixed for knobs, value readouts and program buttons, so each row spells out only its
 * name, place, picture and parameter. Any field a kind does not use is set to nullptr, 0 or None.
 * kRowCount is derived from the array size, so adding or removing a row needs no other change. Row
 * order is the creation order the window builder follows.
 */
#include "editor/EditorLayout.h"

namespace EditorLayout {

namespace {

// A short alias for the many rows that show no picture.
constexpr TSkinPicture None = TSkinPicture::None;

// Width and height are both `side`, so every knob is square. For example, the Drive knob is 65 by
// 65 at (368, 41).
constexpr TRow Knob(const char* name, int32_t left, int32_t top, int32_t side, TSkinPicture picture, const char* param,
          int32_t stepFast) {
  // Knobs carry no text and no program action.
  return {name, TKind::Knob, left, top, side, side, picture, param, stepFast, nullptr, TProgramAction::None};
}

// Readouts have a fixed height of 17 and step 0. The EQ 1 Freq knob spans 44 to 88 vertically, so
// its readout at top 92 sits 4 pixels below it. The readout's centre, 304 + 53 / 2 = 330.5, is
// within half a pixel of the knob's centre, 308 + 22 = 330.
constexpr TRow Text(const char* name, int32_t left, int32_t top, int32_t width, const char* param) {
  return {name, TKind::ValueText, left, top, width, 17, None, param, 0, nullptr, TProgramAction::None};
}

// Every program button sits at top 292 and measures 47 by 18. Only the left edge, value and action
// vary.
constexpr TRow ProgramButton(const char* name, int32_t left, const char* value, TProgramAction action) {
  // The three buttons' lefts, 248, 295 and 342, are 47 apart, so the buttons touch edge to edge in
  // one row.
  return {name, TKind::ProgramButton, left, 292, 47, 18, None, nullptr, 0, value, action};
}

}  // namespace

// clang-format off
const TRow kRows[] = {
    {"GraphicCanvas1", TKind::Canvas, 0, 0, kClientWidth, kClientHeight, TSkinPicture::GUIBack, nullptr, 0, nullptr, TProgramAction::None},
    Knob("GraphicKnob1", 368, 41, 65, TSkinPicture::KnobImage, "Drive", 1000),
    Text("GraphicText1", 368, 108, 65, "Drive"),
    {"ButtonModel", TKind::ModelSelector, 384, 236, 105, 21, None, nullptr, 0, nullptr, TProgramAction::None},
    {"GraphicLabel6", TKind::Label, 248, 317, 77, 17, None, nullptr, 0, "Version " KESTRUM_VERSION_TEXT, TProgramAction::None},
    Knob("GraphicKnob13", 308, 44, 44, TSkinPicture::RedKnob, "EQ 1 Freq", 1200),
    Text("GraphicText13", 304, 92, 53, "EQ 1 Freq"),
    Knob("GraphicKnob14", 308, 116, 44, TSkinPicture::RedKnob, "EQ 1 Gain", 1000),
    Text("GraphicText14", 304, 164, 53, "EQ 1 Gain"),
    Knob("GraphicKnob15", 308, 188, 44, TSkinPicture::RedKnob, "EQ 1 Q", 1500),
    Text("GraphicText15", 304, 236, 53, "EQ 1 Q"),
    Knob("GraphicKnob3", 68, 44, 44, TSkinPicture::GoldKnob, "EQ 2 Freq", 1200),
    Text("GraphicText3", 64, 92, 53, "EQ 2 Freq"),
    Knob("GraphicKnob4", 68, 116, 44, TSkinPicture::GoldKnob, "EQ 2 Gain", 1000),
    Text("GraphicText4", 64, 164, 53, "EQ 2 Gain"),
    Knob("GraphicKnob5", 68, 188, 44, TSkinPicture::GoldKnob, "EQ 2 Q", 1500),
    Text("GraphicText5", 64, 236, 53, "EQ 2 Q"),
    Knob("GraphicKnob6", 128, 44, 44, TSkinPicture::GoldKnob, "EQ 3 Freq", 1200),
    Text("GraphicText6", 124, 92, 53, "EQ 3 Freq"),
    Knob("GraphicKnob7", 128, 116, 44, TSkinPicture::GoldKnob, "EQ 3 Gain", 1000),
    Text("GraphicText7", 124, 164, 53, "EQ 3 Gain"),
    Knob("GraphicKnob8", 128, 188, 44, TSkinPicture::GoldKnob, "EQ 3 Q", 1500),
    Text("GraphicText8", 124, 236, 53, "EQ 3 Q"),
    Knob("GraphicKnob9", 188, 44, 44, TSkinPicture::GoldKnob, "EQ 4 Freq", 1200),
    Text("GraphicText9", 184, 92, 53, "EQ 4 Freq"),
    Knob("GraphicKnob10", 188, 116, 44, TSkinPicture::GoldKnob, "EQ 4 Gain", 1000),
    Text("GraphicText10", 184, 164, 53, "EQ 4 Gain"),
    Knob("GraphicKnob11", 188, 188, 44, TSkinPicture::GoldKnob, "EQ 4 Q", 1500),
    Text("GraphicText11", 184, 236, 53, "EQ 4 Q"),
    Knob("GraphicKnob12", 248, 44, 44, TSkinPicture::GreenKnob, "FR Freq", 1200),
    Text("GraphicText12", 244, 92, 53, "FR Freq"),
    Knob("GraphicKnob16", 248, 116, 44, TSkinPicture::GreenKnob, "FR Gain", 1000),
    Text("GraphicText16", 244, 164, 53, "FR Gain"),
    Knob("GraphicKnob17", 248, 188, 44, TSkinPicture::GreenKnob, "FR Q", 1500),
    Text("GraphicText17", 244, 236, 53, "FR Q"),
    Knob("GraphicKnob18", 440, 41, 65, TSkinPicture::KnobImage, "Dry Gain", 1000),
    Text("GraphicText18", 440, 108, 65, "Dry Gain"),
    Knob("GraphicKnob19", 404, 148, 65, TSkinPicture::KnobImage, "Out Gain", 1000),
    Text("GraphicText19", 404, 215, 65, "Out Gain"),
    ProgramButton("ButtonXchg", 248, "Xchg", TProgramAction::Exchange),
    ProgramButton("ButtonCpy", 295, "Copy", TProgramAction::Copy),
    ProgramButton("ButtonReset", 342, "Reset", TProgramAction::Reset),
    {"GraphicImage2", TKind::ClickArea, 512, 0, 16, 21, None, nullptr, 0, nullptr, TProgramAction::None},
    {"HelpImage", TKind::InfoPanel, 24, 240, 32, 32, TSkinPicture::CPRBack, nullptr, 0, nullptr, TProgramAction::None},
};
// clang-format on

const int32_t kRowCount = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));

}  // namespace EditorLayout
