/*
 * Builds the plug-in's editor window from the EditorLayout row table, taking every picture from
 * the shared skin module and binding each parameter control to a source on one host proxy. Build
 * walks the rows once: the canvas row makes the canvas, and every other row goes through
 * MakeControl, which keeps raw pointers to the model selector and the information panel. Requests
 * to show the chunk's model arrive from any thread through PostModelSync. They reach ShowModel on
 * the window's thread either as a posted message or, when the queue refuses it, through a flag
 * that the deferred-work handler clears.
 */
#include "editor/FrmEditor.h"

#include "common/PluginError.h"
#include "gui/GraphicKnob.h"
#include "gui/GraphicLabel.h"
#include "gui/GraphicText.h"

namespace {

using namespace EditorLayout;

constexpr TColorRef kWindowColor = RgbColor(255, 255, 255);
constexpr TColorRef kButtonColor = RgbColor(192, 192, 192);  // silver

// The window's font, which every control that writes uses: 8 point Tahoma bold at 96 dpi.
TFont WindowFont() {
  TFont font;
  font.Name = "Tahoma";
  font.Height = -11;
  font.Bold = true;
  font.Color = RgbColor(0, 0, 0);
  return font;
}

// Maps a layout picture tag to the skin module's container. None, or any tag not listed, gives
// null, so the control is left with no picture.
TGraphicContainer* ContainerOf(TSkinPicture picture, TEffectDataModule& skin) {
  switch (picture) {
    case TSkinPicture::GUIBack: return &skin.GUIBack();
    case TSkinPicture::KnobImage: return &skin.KnobImage();
    case TSkinPicture::RedKnob: return &skin.RedKnob();
    case TSkinPicture::GoldKnob: return &skin.GoldKnob();
    case TSkinPicture::GreenKnob: return &skin.GreenKnob();
    case TSkinPicture::CPRBack: return &skin.CPRBack();
    case TSkinPicture::None: break;
  }
  return nullptr;
}

// Decodes the picture now (once per library), so that a damaged skin fails the opening with
// its own message instead of leaving an empty window.
TGraphicContainer* DecodedContainer(TSkinPicture picture, TEffectDataModule& skin) {
  TGraphicContainer* container = ContainerOf(picture, skin);
  if (container) container->GetBitmap();
  return container;
}

// Only StepFast varies by row; the slow step and both scales are fixed. A null picture leaves the
// knob with no container.
void SetUpKnob(TGraphicKnob& knob, const TRow& row, TGraphicContainer* picture) {
  knob.SetAutoSize(true);
  knob.SetRadial(true);
  knob.SetStepSlow(100);
  knob.SetStepScaleH(1);
  knob.SetStepScaleV(1);
  knob.SetStepFast(row.StepFast);
  knob.SetIsTransparent(true);
  knob.SetInvertSync(false);
  knob.SetContainer(picture);
}

// Face settings shared by both button kinds, set before each kind's own values.
void SetUpButtonFace(TGraphicButton& button) {
  button.SetColor(kButtonColor);
  button.SetBorder(0);
  button.SetAlignment(TAlignment::Center);
  button.SetScrollInterval(45);
  button.SetSwitching(false);
  button.SetDefaultItem(0);
}

// The values are kModelNames in table order, so the ItemIndex that OnModelChanged reports and
// ShowModel sets is an index into kModelNames.
void SetUpModelSelector(TGraphicButton& button) {
  SetUpButtonFace(button);
  button.SetValues(std::vector<std::string>(kModelNames, kModelNames + kModelCount));
  button.SetItemIndex(0);
  button.SetShowPopup(true);
  button.SetSortedPopup(true);
  button.SetGenPopup(false);
  button.SetPopupWidth(0);
  button.SetShowPopupItemCount(kModelCount);  // every model in view: no scrolling
  button.SetPopupHeight(21);
  button.SetPopupDown(false);
}

// The button's only value is the row's text, so it shows a fixed caption and has no popup.
void SetUpProgramButton(TGraphicButton& button, const TRow& row) {
  SetUpButtonFace(button);
  button.SetValues({row.Text});
  button.SetShowPopup(false);
  button.SetShowPopupItemCount(8);
  button.SetPopupHeight(0);
}

}  // namespace

TFormEditor::TFormEditor(TSysWindow parent, TEffectDataModule& skin) : TForm(parent, kClientWidth, kClientHeight) {
  SetCaption(kCaption);
  // Only kModelSyncMessage is acted on; both message parameters are ignored.
  OnMessage = [this](uint32_t message, intptr_t, intptr_t) { OnFormMessage(message); };
  // exchange reads and clears the flag in one step, so a request that arrives while ShowModel runs
  // sets it again and is served on a later pass.
  OnDeferredWork = [this] {
    if (FModelSyncWanted.exchange(false)) ShowModel();
  };
  Build(skin);
}

TFormEditor::~TFormEditor() {
  // No event may reach the controls while they go.
  StopEvents();
  OnMessage = nullptr;
  OnDeferredWork = nullptr;
  // Parameter events may arrive from the audio thread until every source has left its
  // parameter; unbinding waits for an event under way.
  FHostProxy.SetHost(nullptr);
  while (!FControls.empty()) FControls.pop_back();
  FSources.clear();
  FCanvas.reset();
}

void TFormEditor::Build(TEffectDataModule& skin) {
  for (int32_t i = 0; i < kRowCount; ++i) {
    const TRow& row = kRows[i];
    if (row.Kind == TKind::Canvas) {
      // Controls take FCanvas.get() at the moment they are made, so the canvas row must come
      // before every control row. The check after the loop only proves that a canvas exists.
      FCanvas = std::make_unique<TGraphicCanvas>(this);
      FCanvas->SetBounds(row.Left, row.Top, row.Width, row.Height);
      FCanvas->SetColor(kWindowColor);
      FCanvas->SetContainer(DecodedContainer(row.Picture, skin));
      continue;
    }
    std::unique_ptr<TGraphicElement> control = MakeControl(row, skin);
    // Bounds and font come from the row after creation, for every kind alike.
    control->SetBounds(row.Left, row.Top, row.Width, row.Height);
    control->SetFont(WindowFont());
    FControls.emplace_back(row.Name, std::move(control));
  }
  // ShowModel, ShowInfoPanel and the accessors dereference these three pointers without checking
  // them, so a layout missing any of them is refused here.
  if (!FCanvas || !FModelSelector || !FInfoPanel) throw EPluginError("The editor's layout is incomplete.");
}

// Returns ownership to Build. The selector and panel pointers kept here stay valid for as long as
// FControls holds those controls.
std::unique_ptr<TGraphicElement> TFormEditor::MakeControl(const TRow& row, TEffectDataModule& skin) {
  switch (row.Kind) {
    case TKind::Knob: {
      auto knob = std::make_unique<TGraphicKnob>(this);
      knob->SetGfxCanvas(FCanvas.get());
      SetUpKnob(*knob, row, DecodedContainer(row.Picture, skin));
      // A knob and a readout naming the same parameter get the same source from SourceFor.
      knob->SetParamSrc(SourceFor(row.Param));
      return knob;
    }
    case TKind::ValueText: {
      auto text = std::make_unique<TGraphicText>(this);
      text->SetGfxCanvas(FCanvas.get());
      text->SetBorder(0);
      text->SetAlignment(TAlignment::Center);
      text->SetParamSrc(SourceFor(row.Param));
      return text;
    }
    case TKind::ModelSelector: {
      auto button = std::make_unique<TGraphicButton>(this);
      button->SetGfxCanvas(FCanvas.get());
      SetUpModelSelector(*button);
      // OnModelChanged is read at each change because the owner assigns it after construction.
      // While it is unset, a pick is ignored.
      button->OnChange = [this](TGraphicButton& sender) {
        if (OnModelChanged) OnModelChanged(sender.ItemIndex());
      };
      FModelSelector = button.get();
      return button;
    }
    case TKind::ProgramButton: {
      auto button = std::make_unique<TGraphicButton>(this);
      button->SetGfxCanvas(FCanvas.get());
      SetUpProgramButton(*button, row);
      const TProgramAction action = row.Action;
      // The action is captured by value, so each button keeps its own row's action.
      button->OnAltClick = [this, action](TGraphicButton&) { ProgramAction(action); };
      return button;
    }
    case TKind::Label: {
      auto label = std::make_unique<TGraphicLabel>(this);
      label->SetGfxCanvas(FCanvas.get());
      label->SetCaption(row.Text);
      label->SetAlignment(TAlignment::LeftJustify);
      return label;
    }
    case TKind::ClickArea: {
      // No canvas and no picture: it draws nothing and only takes presses.
      auto area = std::make_unique<TGraphicImage>(this);
      area->OnMouseDown = [this](TGraphicElement&, TMouseButton, TShiftState, int32_t, int32_t) { ShowInfoPanel(); };
      return area;
    }
    case TKind::InfoPanel: {
      auto panel = std::make_unique<TGraphicImage>(this);
      panel->SetVisible(false);
      panel->SetGfxCanvas(FCanvas.get());
      FInfoPicture = DecodedContainer(row.Picture, skin);
      panel->SetContainer(FInfoPicture);
      // Any press on the visible panel hides it again.
      panel->OnMouseDown = [](TGraphicElement& sender, TMouseButton, TShiftState, int32_t, int32_t) {
        sender.SetVisible(false);
      };
      FInfoPanel = panel.get();
      return panel;
    }
    // Canvas rows are consumed in Build, so a row that reaches this point falls through to the
    // throw below.
    case TKind::Canvas: break;
  }
  throw EPluginError(std::string("The editor's layout has a row of no known kind: ") + row.Name);
}

// Linear search by parameter name. The first request for a name creates a source on FHostProxy,
// which FSources owns until after the controls are gone.
TVSTParameterSource* TFormEditor::SourceFor(const char* param) {
  for (const auto& source : FSources)
    if (source->VSTParamName() == param) return source.get();
  FSources.push_back(std::make_unique<TVSTParameterSource>());
  TVSTParameterSource& source = *FSources.back();
  source.SetProxy(&FHostProxy);
  source.SetVSTParamName(param);
  return &source;
}

void TFormEditor::ProgramAction(TProgramAction action) {
  // The handler is looked up at click time. None, or a handler that is still unset, does nothing.
  const std::function<void()>* handler = nullptr;
  switch (action) {
    case TProgramAction::Exchange: handler = &OnExchange; break;
    case TProgramAction::Copy: handler = &OnCopy; break;
    case TProgramAction::Reset: handler = &OnReset; break;
    case TProgramAction::None: break;
  }
  if (handler && *handler) (*handler)();
}

void TFormEditor::ShowInfoPanel() {
  // The whole panel picture at the top-left, over every other control.
  const TLinearBitmap* picture = FInfoPicture ? FInfoPicture->GetBitmap() : nullptr;
  // Without a decoded picture, the panel keeps the bounds from its layout row.
  if (picture) FInfoPanel->SetBounds(0, 0, picture->Width(), picture->Height());
  FInfoPanel->SetVisible(true);
}

void TFormEditor::OnFormMessage(uint32_t message) {
  if (message == kModelSyncMessage) ShowModel();
}

void TFormEditor::ShowModel() {
  // Before SetModelWord is called there is no word to read, so the selector stays as it is.
  if (!FModelWord) return;
  // Shows the model without reporting it as the user's choice: it is applied already.
  FModelSelector->SetItemIndex(FModelWord->load(std::memory_order_acquire));
}

void TFormEditor::PlaceAndShow(int left, int top, int width, int height) {
  TForm::PlaceAndShow(left, top, width, height);
}

void TFormEditor::Invalidate() { InvalidateRect({0, 0, Width(), Height()}); }

// The sources all go through this proxy. A null host unbinds every control at once, which the
// destructor relies on.
void TFormEditor::SetParamHost(TVSTParameterHost* host) { FHostProxy.SetHost(host); }

void TFormEditor::PostModelSync() {
  // A true result means the message was queued and ShowModel will run when it is handled.
  if (PostMessage(kModelSyncMessage, 0, 0)) return;
  // A full queue refused it: the wake-up, which is tried again every frame, brings it instead.
  FModelSyncWanted = true;
  WakeForDeferredWork();
}

TControl* TFormEditor::Control(const std::string& name) const {
  // The canvas is not stored in FControls, so its name, row 0's, is checked first. For duplicate
  // names, the first control made wins.
  if (name == kRows[0].Name) return FCanvas.get();
  for (const auto& [controlName, control] : FControls)
    if (controlName == name) return control.get();
  return nullptr;
}

std::unique_ptr<TEditorWindow> CreateEditorWindow(TSysWindow parent) {
  // The window borrows the module currently loaded; without one, no window is made.
  TEffectDataModule* skin = TEffectDataModule::Shared();
  if (!skin) throw EPluginError("The editor's pictures are not loaded.");
  return std::make_unique<TFormEditor>(parent, *skin);
}
